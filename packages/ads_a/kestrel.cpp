// Network A's ad objects: loads timed on the worker, shows handed to the stage, events raised on
// the worker, every call and event written to the "ads" journal.
#include "packages/ads_a/kestrel.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

namespace pkg::ads_a {

// Plays the part of an ad network. Network owns the worker, the fill decider, the frequency cap
// and the start-up time; the ad objects refer back to it, so it must outlive them. A load goes
// through Network::load_unit, whose result arrives on the worker and either marks the ad loaded or
// raises a failure. A show hands a Presentation to the stage, whose callbacks post to the worker,
// so listeners are called there and not by the stage. Pending tasks hold the ad weakly, so
// releasing an ad drops its outstanding events.
const AdSize AdSize::banner{320, 50};
const AdSize AdSize::large_banner{320, 100};
const AdSize AdSize::medium_rectangle{300, 250};
const AdSize AdSize::full_banner{468, 60};
const AdSize AdSize::leaderboard{728, 90};

namespace {

// The two enums are matched by number alone, so their members must keep the same values.
service_support::BannerAnchor anchor_of(AdPosition p) { return static_cast<service_support::BannerAnchor>(static_cast<int>(p)); }

// A rewarded ad stays rewarded whatever its creative is; only for the others does the video flag
// choose the kind.
service_support::AdKind kind_of(const service_support::Creative& c, bool rewarded) {
    if (rewarded) return service_support::AdKind::rewarded;
    return c.video ? service_support::AdKind::video : service_support::AdKind::interstitial;
}

AdError load_error(const service_support::FillDecider::Decision& d) { return AdError{3, d.failure}; }

}  // namespace

// ---- Network ----

Network::Network(service_support::NetworkInventory inventory, service_support::AdStage& stage, service_support::EventJournal* journal,
                 uint64_t seed)
    : stage_(stage), journal_(journal), fill_(inventory, seed), pacing_(inventory.frequency_cap, "A"),
      reward_based_video_(new RewardBasedVideoAd(*this)), worker_(std::make_unique<service_support::Worker>("kestrel")) {}

// Ending the worker here, ahead of the members' own destruction, keeps the fill decider, the
// pacing and the mutex alive until its last task is done.
Network::~Network() {
    worker_->stop();  // joined first: its tasks still reach worker_
    worker_.reset();
}

// Without a journal nothing is recorded. The prefix keeps this network's entries apart:
// "banner.load" is written as "A.banner.load".
void Network::journal(const std::string& name, nlohmann::json params) {
    if (journal_) journal_->record("ads", "A." + name, std::move(params));
}

// The first call fixes the ready time and later calls keep it: with a latency of 0.5 s, calls at
// 10.0 s and 10.2 s both complete at 10.5 s. A call after that time completes as soon as the
// worker gets to it. Each call has its own callback run, on the worker.
void Network::initialize(std::function<void(const InitializationStatus&)> on_complete) {
    const double latency = fill_.inventory().init_latency_s;
    {
        std::lock_guard lock(mutex_);
        if (!initialized_ && ready_at_ == service_support::Worker::Clock::time_point{})
            ready_at_ = service_support::Worker::Clock::now() +
                        std::chrono::duration_cast<service_support::Worker::Clock::duration>(std::chrono::duration<double>(latency));
    }
    journal("initialize");
    pacing_.start_session(pacing_record_);
    worker_->post_at(ready_at_, [this, on_complete = std::move(on_complete)] {
        // load_unit goes by ready_at_ and not by this flag, so a load may be queued before
        // start-up has completed.
        initialized_ = true;
        journal("initialization_complete");
        if (on_complete) on_complete(InitializationStatus{true, "Kestrel stand-in network ready"});
    });
}

void Network::set_fill_override(const std::string& unit_id, service_support::FillOverride how) {
    // Indexed by the number of the FillOverride, so the order here must follow that enum.
    static const char* names[] = {"inventory", "fill", "fail"};
    journal("test.set_fill", {{"unit", unit_id}, {"fill", names[static_cast<int>(how)]}});
    fill_.set_override(unit_id, how);
}

void Network::set_request_configuration(const RequestConfiguration& configuration) {
    {
        std::lock_guard lock(mutex_);
        configuration_ = configuration;
    }
    journal("set_request_configuration", {{"test_device_ids", configuration.test_device_ids}});
}

// Hands out a copy, so the caller can read it without holding the lock.
RequestConfiguration Network::request_configuration() const {
    std::lock_guard lock(mutex_);
    return configuration_;
}

// Orientation::current goes by the screen, where a square one counts as portrait; the other two
// override it. A width of 360 gives height 54, 320 gives 48 and is raised to 50, and 411 gives 62
// in portrait but 60 in landscape.
AdSize Network::anchored_adaptive_size(Orientation orientation, int width_dp) const {
    glm::vec2 screen = stage_.screen_dp();
    bool landscape = screen.x > screen.y;
    if (orientation == Orientation::portrait) landscape = false;
    if (orientation == Orientation::landscape) landscape = true;
    // About 15 % of the width on a phone, kept between 50 and 90 units (landscape: 50 to 60).
    const int height = std::clamp(static_cast<int>(std::lround(width_dp * 0.15)), 50, landscape ? 60 : 90);
    // A width of zero or less becomes 1; its height has already been raised to 50 by the clamp.
    return {std::max(1, width_dp), height};
}

AdSize Network::current_orientation_anchored_adaptive_full_width() const {
    return anchored_adaptive_size(Orientation::current, static_cast<int>(std::floor(stage_.screen_dp().x)));
}

void Network::load_unit(const std::string& unit, std::function<void(const service_support::FillDecider::Decision&)> done) {
    service_support::Worker::Clock::time_point ready_at;
    {
        std::lock_guard lock(mutex_);
        ready_at = ready_at_;
    }
    if (ready_at == service_support::Worker::Clock::time_point{}) {
        // Loads before start-up fail at once, as the network has no configuration yet.
        worker_->post([done = std::move(done)] {
            // Only the failure text is filled in: this path relies on a default Decision counting
            // as not filled.
            service_support::FillDecider::Decision d;
            d.failure = "Network A was not started.";
            done(d);
        });
        return;
    }
    const auto latency = std::chrono::duration_cast<service_support::Worker::Clock::duration>(
        std::chrono::duration<double>(fill_.latency_s(unit)));
    // The latency starts at the later of now and the ready time. Asked 2 s before the network is
    // ready, a load with 0.5 s latency is due in 2.5 s; once the network is ready, in 0.5 s.
    const auto due = std::max(service_support::Worker::Clock::now(), ready_at) + latency;
    // The fill is decided when the load falls due, not when it is requested, so an override set in
    // between comes before the decision.
    worker_->post_at(due, [this, unit, done = std::move(done)] { done(fill_.decide(unit)); });
}

// ---- BannerView ----

std::shared_ptr<BannerView> BannerView::create(Network& network, std::string unit_id, AdSize size, AdPosition position) {
    // The banner must be owned by a shared_ptr: load() takes weak_from_this(), which would be
    // empty otherwise, and every result would be dropped.
    return std::shared_ptr<BannerView>(new BannerView(network, std::move(unit_id), size, position));
}

BannerView::BannerView(Network& network, std::string unit_id, AdSize size, AdPosition position)
    : network_(network), unit_(std::move(unit_id)), size_(size) {
    // Added with an empty creative so that stage_id_ exists from the start; position and
    // visibility can then be set before any load has finished.
    stage_id_ = network_.stage().add_banner("A", unit_, {size.width, size.height}, anchor_of(position),
                                            service_support::Creative{}, nullptr);
    network_.journal("banner.create", {{"unit", unit_}, {"width", size.width}, {"height", size.height},
                                       {"position", static_cast<int>(position)}});
}

BannerView::~BannerView() { network_.stage().remove_banner(stage_id_); }

void BannerView::load(const AdRequest&) {
    if (destroyed_) return;
    network_.journal("banner.load", {{"unit", unit_}});
    std::weak_ptr<BannerView> weak = weak_from_this();
    network_.load_unit(unit_, [weak, &network = network_](const service_support::FillDecider::Decision& d) {
        auto self = weak.lock();
        if (!self || self->destroyed_) return;
        // A failed load leaves loaded_ and the stage's creative alone, so a banner filled earlier
        // stays up when a refresh fails.
        if (!d.filled) {
            network.journal("banner.failed_to_load", {{"unit", self->unit_}, {"message", d.failure}});
            self->on_ad_failed_to_load.raise(load_error(d));
            return;
        }
        // A banner's creative changes with each load; its click leads to the "leaving" events.
        network.stage().set_banner_creative(
            self->stage_id_, d.creative, [weak, &network] {
                network.worker().post([weak, &network] {
                    auto s = weak.lock();
                    // Checked again because the banner may have been released or destroyed between
                    // the click and this task.
                    if (!s || s->destroyed_) return;
                    // One task raises all three events, so listeners get opening, leaving and
                    // closed in this order for each click.
                    network.journal("banner.opening", {{"unit", s->unit_}});
                    s->on_ad_opening.raise();
                    network.journal("banner.leaving_application", {{"unit", s->unit_}});
                    s->on_ad_leaving_application.raise();
                    network.journal("banner.closed", {{"unit", s->unit_}});
                    s->on_ad_closed.raise();
                });
            });
        // Must be set before apply_visibility(), which reads it; this is where a show() made
        // during the load takes effect.
        self->loaded_ = true;
        self->apply_visibility();
        network.journal("banner.loaded", {{"unit", self->unit_}});
        self->on_ad_loaded.raise();
    });
}

// The single place that decides visibility. show() and hide() only record the wish, so they may
// come before the load; destruction overrides both.
void BannerView::apply_visibility() { network_.stage().set_banner_visible(stage_id_, loaded_ && wanted_visible_ && !destroyed_); }

void BannerView::show() {
    network_.journal("banner.show", {{"unit", unit_}});
    wanted_visible_ = true;
    apply_visibility();
}

void BannerView::hide() {
    network_.journal("banner.hide", {{"unit", unit_}});
    wanted_visible_ = false;
    apply_visibility();
}

void BannerView::set_position(AdPosition position) {
    network_.journal("banner.set_position", {{"unit", unit_}, {"position", static_cast<int>(position)}});
    network_.stage().set_banner_anchor(stage_id_, anchor_of(position));
}

// Hides the banner for good but leaves it registered with the stage until the destructor removes
// it. The flag is set first, as apply_visibility() hides because of it.
void BannerView::destroy() {
    network_.journal("banner.destroy", {{"unit", unit_}});
    destroyed_ = true;
    apply_visibility();
}

// Uses the size asked for at creation, not that of the creative: 50 units at 2 points per unit
// give 100.
float BannerView::height_in_pixels() const { return static_cast<float>(size_.height) * network_.stage().points_per_dp(); }
float BannerView::width_in_pixels() const { return static_cast<float>(size_.width) * network_.stage().points_per_dp(); }

// ---- InterstitialAd ----

std::shared_ptr<InterstitialAd> InterstitialAd::create(Network& network, std::string unit_id) {
    auto ad = std::shared_ptr<InterstitialAd>(new InterstitialAd(network, std::move(unit_id)));
    network.journal("interstitial.create", {{"unit", ad->unit_}});
    return ad;
}

void InterstitialAd::load(const AdRequest&) {
    if (destroyed_) return;
    network_.journal("interstitial.load", {{"unit", unit_}});
    std::weak_ptr<InterstitialAd> weak = weak_from_this();
    network_.load_unit(unit_, [weak, &network = network_](const service_support::FillDecider::Decision& d) {
        auto self = weak.lock();
        // destroy() may have been called while the load was pending; the result is then dropped
        // without an event.
        if (!self || self->destroyed_) return;
        if (!d.filled) {
            network.journal("interstitial.failed_to_load", {{"unit", self->unit_}, {"message", d.failure}});
            self->on_ad_failed_to_load.raise(load_error(d));
            return;
        }
        {
            std::lock_guard lock(self->creative_mutex_);
            self->creative_ = d.creative;
        }
        // Set only after the creative is stored, so a show() that sees the flag finds the creative
        // of a finished load.
        self->loaded_ = true;
        network.journal("interstitial.loaded", {{"unit", self->unit_}});
        self->on_ad_loaded.raise();
    });
}

// False while the frequency cap holds, even with an ad in hand. The ad is kept, so this can turn
// true again without another load.
bool InterstitialAd::is_loaded() const { return loaded_ && network_.pacing().allows(); }

void InterstitialAd::show() {
    network_.journal("interstitial.show", {{"unit", unit_}});
    if (destroyed_ || !loaded_) {
        spdlog::info("network A: interstitial {} is not ready to show", unit_);
        return;
    }
    std::string capped;
    // A capped show returns before loaded_ is touched, so the same ad can be shown once the cap
    // allows it.
    if (!network_.pacing().allows(&capped)) {
        network_.journal("interstitial.capped", {{"unit", unit_}, {"why", capped}});
        spdlog::info("network A: interstitial {} is not ready to show ({})", unit_, capped);
        return;
    }
    service_support::Presentation p;
    p.network = "A";
    p.unit = unit_;
    {
        std::lock_guard lock(creative_mutex_);
        p.creative = creative_;
    }
    p.kind = kind_of(p.creative, false);
    std::weak_ptr<InterstitialAd> weak = weak_from_this();
    Network& network = network_;
    p.on_end = [weak, &network](service_support::AdEnd how) {
        network.worker().post([weak, &network, how] {
            auto self = weak.lock();
            if (!self || self->destroyed_) return;
            network.journal("interstitial.closed", {{"unit", self->unit_}, {"how", service_support::to_string(how)}});
            self->on_ad_closed.raise();
        });
    };
    p.on_click = [weak, &network] {
        network.worker().post([weak, &network] {
            auto self = weak.lock();
            if (!self || self->destroyed_) return;
            network.journal("interstitial.leaving_application", {{"unit", self->unit_}});
            self->on_ad_leaving_application.raise();
        });
    };
    // The stage refuses while another ad is up. Nothing has been used up by then: the ad stays
    // loaded and the cap does not count this attempt.
    if (!network_.stage().present(std::move(p))) {
        spdlog::info("network A: interstitial {} not shown, another ad is showing", unit_);
        return;
    }
    loaded_ = false;  // an interstitial shows once
    network_.pacing().shown();
    network_.worker().post([weak, &network] {
        auto self = weak.lock();
        if (!self || self->destroyed_) return;
        network.journal("interstitial.opening", {{"unit", self->unit_}});
        self->on_ad_opening.raise();
    });
}

// An ad destroyed while it is on screen raises no closed event, since the posted tasks check
// destroyed_ before raising.
void InterstitialAd::destroy() {
    network_.journal("interstitial.destroy", {{"unit", unit_}});
    destroyed_ = true;
    loaded_ = false;
}

// ---- RewardBasedVideoAd ----

void RewardBasedVideoAd::load(const AdRequest&, const std::string& unit_id) {
    {
        // Remembers the unit asked for last. This one object serves all units, so a load of "a"
        // followed by one of "b" must ignore a late fill for "a".
        std::lock_guard lock(mutex_);
        unit_ = unit_id;
    }
    network_.journal("rewarded_video.load", {{"unit", unit_id}});
    std::weak_ptr<RewardBasedVideoAd> weak = weak_from_this();
    network_.load_unit(unit_id, [weak, unit_id, &network = network_](const service_support::FillDecider::Decision& d) {
        auto self = weak.lock();
        if (!self) return;
        if (!d.filled) {
            network.journal("rewarded_video.failed_to_load", {{"unit", unit_id}, {"message", d.failure}});
            self->on_ad_failed_to_load.raise(load_error(d));
            return;
        }
        {
            std::lock_guard lock(self->mutex_);
            if (self->unit_ != unit_id) return;  // a newer load replaced this one
            self->entry_ = d.entry;
            self->creative_ = d.creative;
        }
        self->loaded_ = true;
        network.journal("rewarded_video.loaded", {{"unit", unit_id}});
        self->on_ad_loaded.raise();
    });
}

void RewardBasedVideoAd::show() {
    service_support::Presentation p;
    service_support::UnitEntry entry;
    {
        // Unit, creative and entry are copied under one lock, so a load finishing on the worker
        // cannot change them halfway through.
        std::lock_guard lock(mutex_);
        p.unit = unit_;
        p.creative = creative_;
        entry = entry_;
    }
    network_.journal("rewarded_video.show", {{"unit", p.unit}});
    // Rewarded videos do not ask the frequency cap; a loaded ad and a free stage are enough.
    if (!loaded_) {
        spdlog::info("network A: the rewarded video is not ready to show");
        return;
    }
    p.network = "A";
    p.kind = service_support::AdKind::rewarded;
    std::weak_ptr<RewardBasedVideoAd> weak = weak_from_this();
    Network& network = network_;
    // The callbacks and the opening task need their own copy: p is moved into the stage, and unit_
    // may change with the next load.
    const std::string unit = p.unit;
    // The reward is fixed here, so a load made while the video plays does not alter what this
    // viewing pays.
    const Reward reward{entry.reward_type, entry.reward_amount};
    p.on_reward = [weak, &network, unit, reward] {
        network.worker().post([weak, &network, unit, reward] {
            auto self = weak.lock();
            if (!self) return;
            network.journal("rewarded_video.rewarded", {{"unit", unit}, {"type", reward.type}, {"amount", reward.amount}});
            self->on_ad_rewarded.raise(reward);
        });
    };
    p.on_end = [weak, &network, unit](service_support::AdEnd how) {
        network.worker().post([weak, &network, unit, how] {
            auto self = weak.lock();
            if (!self) return;
            network.journal("rewarded_video.closed", {{"unit", unit}, {"how", service_support::to_string(how)}});
            self->on_ad_closed.raise();
        });
    };
    p.on_click = [weak, &network, unit] {
        network.worker().post([weak, &network, unit] {
            auto self = weak.lock();
            if (!self) return;
            network.journal("rewarded_video.leaving_application", {{"unit", unit}});
            self->on_ad_leaving_application.raise();
        });
    };
    if (!network_.stage().present(std::move(p))) {
        spdlog::info("network A: the rewarded video is not shown, another ad is showing");
        return;
    }
    loaded_ = false;
    // Opening and started share one task, so listeners get them in that order.
    network_.worker().post([weak, &network, unit] {
        auto self = weak.lock();
        if (!self) return;
        network.journal("rewarded_video.opening", {{"unit", unit}});
        self->on_ad_opening.raise();
        network.journal("rewarded_video.started", {{"unit", unit}});
        self->on_ad_started.raise();
    });
}

// ---- RewardedAd ----

std::shared_ptr<RewardedAd> RewardedAd::create(Network& network, std::string unit_id) {
    auto ad = std::shared_ptr<RewardedAd>(new RewardedAd(network, std::move(unit_id)));
    network.journal("rewarded.create", {{"unit", ad->unit_}});
    return ad;
}

void RewardedAd::load(const AdRequest&) {
    network_.journal("rewarded.load", {{"unit", unit_}});
    std::weak_ptr<RewardedAd> weak = weak_from_this();
    // No check for a newer unit is needed, as the unit is fixed at creation; a later fill simply
    // replaces the stored entry and creative.
    network_.load_unit(unit_, [weak, &network = network_](const service_support::FillDecider::Decision& d) {
        auto self = weak.lock();
        if (!self) return;
        if (!d.filled) {
            network.journal("rewarded.failed_to_load", {{"unit", self->unit_}, {"message", d.failure}});
            self->on_ad_failed_to_load.raise(load_error(d));
            return;
        }
        {
            std::lock_guard lock(self->mutex_);
            self->entry_ = d.entry;
            self->creative_ = d.creative;
        }
        self->loaded_ = true;
        network.journal("rewarded.loaded", {{"unit", self->unit_}});
        self->on_ad_loaded.raise();
    });
}

void RewardedAd::show() {
    network_.journal("rewarded.show", {{"unit", unit_}});
    std::weak_ptr<RewardedAd> weak = weak_from_this();
    Network& network = network_;
    // Unlike the other ads, this one tells its listeners when a show fails. The posted task copies
    // the message and the weak pointer, because it runs on the worker after show() may have
    // returned.
    auto fail_to_show = [&](std::string message) {
        network.worker().post([weak, &network, message] {
            auto self = weak.lock();
            if (!self) return;
            network.journal("rewarded.failed_to_show", {{"unit", self->unit_}, {"message", message}});
            self->on_ad_failed_to_show.raise(AdError{0, message});
        });
    };
    if (!loaded_) {
        fail_to_show("The ad is not ready.");
        return;
    }
    service_support::Presentation p;
    service_support::UnitEntry entry;
    {
        std::lock_guard lock(mutex_);
        p.creative = creative_;
        entry = entry_;
    }
    p.network = "A";
    p.unit = unit_;
    p.kind = service_support::AdKind::rewarded;
    const Reward reward{entry.reward_type, entry.reward_amount};
    p.on_reward = [weak, &network, reward] {
        network.worker().post([weak, &network, reward] {
            auto self = weak.lock();
            if (!self) return;
            network.journal("rewarded.user_earned_reward", {{"unit", self->unit_}, {"type", reward.type}, {"amount", reward.amount}});
            self->on_user_earned_reward.raise(reward);
        });
    };
    // Closing and earning are separate events: on_reward alone raises the reward, so listeners
    // must not take a close as proof of one.
    p.on_end = [weak, &network](service_support::AdEnd how) {
        network.worker().post([weak, &network, how] {
            auto self = weak.lock();
            if (!self) return;
            network.journal("rewarded.closed", {{"unit", self->unit_}, {"how", service_support::to_string(how)}});
            self->on_ad_closed.raise();
        });
    };
    // A refused show keeps loaded_, so the caller can try again without loading.
    if (!network_.stage().present(std::move(p))) {
        fail_to_show("Another ad is showing.");
        return;
    }
    loaded_ = false;
    network_.worker().post([weak, &network] {
        auto self = weak.lock();
        if (!self) return;
        network.journal("rewarded.opening", {{"unit", self->unit_}});
        self->on_ad_opening.raise();
    });
}

}  // namespace pkg::ads_a
