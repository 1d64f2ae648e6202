// Network U's placements: each loads on the worker after start-up and again after every show;
// shows go to the stage, and the listeners (or the content's finish callback) hear the result.
#include "packages/ads_u/orbit.h"

#include <algorithm>

#include <spdlog/spdlog.h>

namespace pkg::ads_u {

namespace {

[[maybe_unused]] const char* state_name(PlacementState s) {
    switch (s) {
    case PlacementState::ready: return "ready";
    case PlacementState::not_available: return "not_available";
    case PlacementState::disabled: return "disabled";
    case PlacementState::waiting: return "waiting";
    case PlacementState::no_fill: return "no_fill";
    }
    return "?";
}

}  // namespace

const char* to_string(ShowResult result) {
    switch (result) {
    case ShowResult::failed: return "failed";
    case ShowResult::skipped: return "skipped";
    case ShowResult::finished: return "finished";
    }
    return "?";
}

PlacementState PlacementContent::state() const { return network_.placement_state(placement_); }

// An empty `finish` is replaced by a callback that does nothing, because show_placement reads an
// empty one as "tell the listeners". A show through the content therefore never raises the
// listeners' start, finish or error events, even when its caller passed no callback.
void ShowAdPlacementContent::show(std::function<void(ShowResult)> finish) {
    network_.journal("content.show", {{"placement", placement_}});
    network_.show_placement(placement_, finish ? std::move(finish) : [](ShowResult) {});
}

// `inventory` goes to fill_ as a copy, without std::move, because pacing_ also reads the frequency
// cap from it.
Network::Network(service_support::NetworkInventory inventory, service_support::AdStage& stage, service_support::EventJournal* journal,
                 uint64_t seed)
    : stage_(stage), journal_(journal), fill_(inventory, seed), pacing_(inventory.frequency_cap, "U"),
      worker_(std::make_unique<service_support::Worker>("orbit")) {}

// reset() alone would not do: unique_ptr clears its pointer before it destroys the object, so a
// task still running during the join would post through a null worker_.
Network::~Network() {
    worker_->stop();  // joined first: its tasks still reach worker_
    worker_.reset();
}

// A null journal_ is allowed and turns the call into a no-op. Names get the "U." prefix here, so
// callers pass them bare.
void Network::journal(const std::string& name, nlohmann::json params) {
    if (journal_) journal_->record("ads", "U." + name, std::move(params));
}

// Reads only the inventory, never placements_. With a fallback entry in the inventory, every id
// counts as known.
bool Network::known(const std::string& placement_id) const {
    const auto& inv = fill_.inventory();
    return inv.units.count(placement_id) || inv.is_test_id(placement_id) || inv.has_fallback;
}

// The call is journaled before the started_ check, so repeated calls leave a record but change
// nothing: the first call's test_mode stays in force.
void Network::initialize(const std::string& game_id, bool test_mode) {
    journal("initialize", {{"game_id", game_id}, {"test_mode", test_mode}});
    if (started_.exchange(true)) return;  // started once per run, as the real thing
    test_mode_ = test_mode;
    pacing_.start_session(pacing_record_);
    worker_->post_after(fill_.inventory().init_latency_s, [this] {
        // Set before placements_ is read below. A placement_state call running at the same time
        // then either left its placement in the map for this task to find, or sees the flag and
        // starts the load itself. If both happen, load_placement ignores the second request.
        initialized_ = true;
        journal("initialized");
        std::vector<std::string> ids;
        for (const auto& [id, entry] : fill_.inventory().units) ids.push_back(id);
        for (const auto& id : fill_.inventory().test_ids) ids.push_back(id);
        {
            std::lock_guard lock(mutex_);
            for (const auto& [id, p] : placements_) ids.push_back(id);  // asked for before start-up
        }
        // unique() drops only neighbouring duplicates, so the sort must come first: b, a, b
        // becomes a, b, b and then a, b.
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        for (const auto& id : ids) load_placement(id, 0.0);
    });
}

// The caller must hold mutex_ and use the returned reference only while holding it. The inventory
// is consulted only when the entry is created; an unknown id becomes not_available, which
// load_placement refuses to load.
Network::Placement& Network::placement_locked(const std::string& placement_id) {
    auto [it, inserted] = placements_.try_emplace(placement_id);
    if (inserted && !known(placement_id)) it->second.state = PlacementState::not_available;
    return it->second;
}

// Starts at most one load per placement: `loading` is set under the lock before the task is
// posted, so further requests return early until that load ends. The outcome is stored by the
// worker after the unit's latency.
void Network::load_placement(const std::string& placement_id, double extra_delay_s) {
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        Placement& p = placement_locked(placement_id);
        if (p.state == PlacementState::not_available || p.loading) return;
        p.loading = true;
        p.state = PlacementState::waiting;
        generation = p.generation;
    }
    worker_->post_after(fill_.latency_s(placement_id) + extra_delay_s, [this, placement_id, generation] {
        const service_support::FillDecider::Decision d = fill_.decide(placement_id);
        {
            std::lock_guard lock(mutex_);
            Placement& p = placement_locked(placement_id);
            // set_placement_ready raises the generation to cancel loads under way. A load that
            // captured 4 and finds 5 here leaves the forced state alone and raises no event.
            if (p.generation != generation) return;
            p.loading = false;
            p.state = d.filled ? PlacementState::ready : PlacementState::no_fill;
            p.creative = d.creative;
            p.entry = d.entry;
        }
        if (!d.filled) {
            journal("no_fill", {{"placement", placement_id}, {"message", d.failure}});
            return;
        }
        journal("ready", {{"placement", placement_id}});
        // Called after the lock is released, since each_listener takes mutex_ itself and a
        // listener may call back into the network.
        each_listener([&](Listener& l) { l.on_ready(placement_id); });
    });
}

// Asking can have a side effect: it creates the entry if needed and may start its load. The load
// is only noted under the lock and started after it, because load_placement locks mutex_ too.
PlacementState Network::placement_state(const std::string& placement_id) {
    bool start_loading = false;
    PlacementState state;
    {
        std::lock_guard lock(mutex_);
        Placement& p = placement_locked(placement_id);
        // A placement first asked for after start-up (the inventory's "*" entry) starts loading now.
        start_loading = initialized_ && p.state == PlacementState::waiting && !p.loading;
        state = p.state;
        // Only the answer changes, not the stored state: a loaded ad held back by the cap reads as
        // waiting and reads as ready again once pacing allows it. Rewarded placements are exempt.
        if (state == PlacementState::ready && !p.entry.rewarded && !pacing_.allows()) state = PlacementState::waiting;
    }
    if (start_loading) load_placement(placement_id, 0.0);
    return state;
}

bool Network::is_ready(const std::string& placement_id) {
    const bool ready = placement_state(placement_id) == PlacementState::ready;
    journal("is_ready", {{"placement", placement_id}, {"ready", ready}});
    return ready;
}

void Network::show(const std::string& placement_id) {
    journal("show", {{"placement", placement_id}});
    show_placement(placement_id, nullptr);
}

// Checks readiness and copies the creative under the lock, then hands the ad to the stage without
// it. An empty `finish` sends the events to the listeners; otherwise only `finish` hears the
// result. Both are called on the worker, never from inside this call.
void Network::show_placement(const std::string& placement_id, std::function<void(ShowResult)> finish) {
    service_support::Presentation pres;
    bool ready = false;
    {
        std::lock_guard lock(mutex_);
        Placement& p = placement_locked(placement_id);
        ready = initialized_ && p.state == PlacementState::ready;
        if (ready && !p.entry.rewarded && !pacing_.allows()) {
            ready = false;
            journal("capped", {{"placement", placement_id}});
        }
        if (ready) {
            pres.creative = p.creative;
            // The rewarded flag is tested first, so a rewarded placement with a video creative is
            // `rewarded`, not `video`. Without the flag, a video creative gives `video` and a
            // still one `interstitial`.
            pres.kind = p.entry.rewarded ? service_support::AdKind::rewarded
                        : p.creative.video ? service_support::AdKind::video
                                           : service_support::AdKind::interstitial;
        }
    }
    auto report_failure = [this, placement_id, finish](ErrorCode code, std::string message) {
        worker_->post([this, placement_id, finish, code, message] {
            journal("did_error", {{"placement", placement_id}, {"message", message}});
            journal("did_finish", {{"placement", placement_id}, {"result", to_string(ShowResult::failed)}});
            // A content callback learns only that the show failed; the code and message go to the
            // listeners and the journal.
            if (finish) {
                finish(ShowResult::failed);
                return;
            }
            each_listener([&](Listener& l) {
                l.on_did_error(code, message);
                l.on_did_finish(placement_id, ShowResult::failed);
            });
        });
    };
    if (!ready) {
        // A placement held back by the frequency cap also ends here, as show_error with the "not
        // ready" message.
        report_failure(initialized_ ? ErrorCode::show_error : ErrorCode::not_initialized,
                       std::string("Placement ").append(placement_id).append(" is not ready"));
        return;
    }
    pres.network.assign(1, 'U');
    pres.unit = placement_id;
    // Copied out because `pres` is moved into present() below, while the end handler and the
    // pacing check still need the kind.
    const service_support::AdKind kind = pres.kind;
    pres.on_end = [this, placement_id, finish, kind](service_support::AdEnd how) {
        ShowResult result = ShowResult::failed;
        switch (how) {
        case service_support::AdEnd::finished: result = ShowResult::finished; break;
        case service_support::AdEnd::skipped: result = ShowResult::skipped; break;
        // A still image closed by the player has been seen in full; a video closed early was not.
        case service_support::AdEnd::closed:
            result = kind == service_support::AdKind::interstitial ? ShowResult::finished : ShowResult::skipped;
            break;
        case service_support::AdEnd::failed: result = ShowResult::failed; break;
        }
        worker_->post([this, placement_id, finish, result] {
            journal("did_finish", {{"placement", placement_id}, {"result", to_string(result)}});
            if (finish)
                finish(result);
            else
                each_listener([&](Listener& l) { l.on_did_finish(placement_id, result); });
        });
        // Requested whatever the result was, so a failed or skipped show also leads to a new load.
        load_placement(placement_id, 0.0);  // the next ad of this placement
    };
    // On refusal the placement has not been touched yet: it stays ready with its creative and can
    // be shown later, and the cap does not count the attempt.
    if (!stage_.present(std::move(pres))) {
        report_failure(ErrorCode::show_error, "Another ad is showing");
        return;
    }
    if (kind != service_support::AdKind::rewarded) pacing_.shown();
    {
        std::lock_guard lock(mutex_);
        // The ad is used up, so another show of this placement is refused until a new load has
        // filled.
        placement_locked(placement_id).state = PlacementState::waiting;
    }
    worker_->post([this, placement_id, listeners = !finish] {
        journal("did_start", {{"placement", placement_id}});
        if (listeners) each_listener([&](Listener& l) { l.on_did_start(placement_id); });
    });
}

// The network shares ownership until the listener is removed. One added twice hears each event
// twice, and a single remove_listener call drops both entries.
void Network::add_listener(std::shared_ptr<Listener> listener) {
    journal("add_listener");
    std::lock_guard lock(mutex_);
    listeners_.push_back(std::move(listener));
}

void Network::remove_listener(const std::shared_ptr<Listener>& listener) {
    std::lock_guard lock(mutex_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// Works on a copy so that callbacks run without mutex_ and may add or remove listeners. The copied
// pointers keep each listener alive for the round, so one removed midway can still receive this
// event. Must not be called with mutex_ held.
void Network::each_listener(const std::function<void(Listener&)>& fn) {
    std::vector<std::shared_ptr<Listener>> copy;
    {
        std::lock_guard lock(mutex_);
        copy = listeners_;
    }
    for (const auto& l : copy) fn(*l);
}

// Appends without merging: setting the same category twice keeps both entries, in call order.
void Network::set_metadata(const MetaData& metadata) {
    nlohmann::json entries = nlohmann::json::object();
    for (const auto& [k, v] : metadata.entries()) entries[k] = v;
    journal("set_metadata", {{"category", metadata.category()}, {"entries", entries}});
    std::lock_guard lock(mutex_);
    metadata_.push_back(metadata);
}

std::vector<MetaData> Network::metadata() const {
    std::lock_guard lock(mutex_);
    return metadata_;
}

// Never returns null. An unknown id gets a plain PlacementContent, a known one a content that can
// be shown. No placement entry is created and no load starts until the content is asked for its
// state or shown.
std::shared_ptr<PlacementContent> Network::get_placement_content(const std::string& placement_id) {
    journal("get_placement_content", {{"placement", placement_id}});
    bool rewarded = false;
    {
        std::lock_guard lock(mutex_);
        if (!known(placement_id)) return std::shared_ptr<PlacementContent>(new PlacementContent(*this, placement_id));
        rewarded = fill_.inventory().entry_for(placement_id).rewarded;
    }
    return std::shared_ptr<PlacementContent>(new ShowAdPlacementContent(*this, placement_id, rewarded));
}

void Network::set_fill_override(const std::string& placement_id, service_support::FillOverride how) {
    // Indexed by the enum's numeric value, so the table must keep the order of FillOverride and
    // grow with it.
    static const char* names[] = {"inventory", "fill", "fail"};
    journal("test.set_fill", {{"placement", placement_id}, {"fill", names[static_cast<int>(how)]}});
    fill_.set_override(placement_id, how);
}

// Forces the state without a load. The entry and creative come straight from the inventory, so
// that show_placement has something to present. With `ready` false the placement becomes
// not_available and is not loaded again until a call with true. Showing still requires start-up to
// have completed.
void Network::set_placement_ready(const std::string& placement_id, bool ready) {
    journal("test.set_placement_ready", {{"placement", placement_id}, {"ready", ready}});
    {
        std::lock_guard lock(mutex_);
        Placement& p = placement_locked(placement_id);
        ++p.generation;
        p.loading = false;
        p.entry = fill_.inventory().entry_for(placement_id);
        p.creative = fill_.inventory().creative_for(p.entry);
        p.state = ready ? PlacementState::ready : PlacementState::not_available;
    }
    if (ready)
        worker_->post([this, placement_id] {
            journal("ready", {{"placement", placement_id}});
            each_listener([&](Listener& l) { l.on_ready(placement_id); });
        });
}

}  // namespace pkg::ads_u
