// Ad networks A and U over a small fixture inventory: loads and every event on the networks' own
// threads, shows held on the stage for their length in frames, test controls, banners at anchors.
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "packages/ads_a/kestrel.h"
#include "packages/ads_u/orbit.h"
#include "tests/services/service_test_support.h"

namespace {

// One step of the stage's clock. Tests pass it to frame() by hand, so an ad's length is counted in
// frames and not in real time.
constexpr double k_frame = 1.0 / 60.0;

// The short latencies keep loads asynchronous without slowing the tests, and the zero intervals
// keep the frequency cap out of tests that are not about it. Only "never" has a failure text of
// its own; the other units that do not fill have none.
const char* k_inventory = R"({
  "A": {"init_latency_s": 0.05, "frequency_cap": {"min_interval_s": 0}, "test_ids": ["kestrel-test/interstitial"],
        "creatives": {"still": {"length_s": 0.5, "skip_after_s": 0.2},
                      "video": {"length_s": 0.5, "skip_after_s": 0.1, "video": true}},
        "units": {"inter": {"latency_s": 0.05, "creative": "still"},
                  "never": {"fill": false, "latency_s": 0.02, "failure": "No fill: cap reached."},
                  "kestrel-test/interstitial": {"fill": false, "latency_s": 0.02},
                  "rv": {"latency_s": 0.05, "creative": "video", "reward_type": "coins", "reward_amount": 5},
                  "banner": {"latency_s": 0.02}}},
  "U": {"init_latency_s": 0.05, "frequency_cap": {"min_interval_s": 0},
        "creatives": {"video": {"length_s": 0.5, "skip_after_s": 0.1, "video": true}},
        "units": {"video": {"latency_s": 0.05, "creative": "video"},
                  "rewardedVideo": {"latency_s": 0.05, "creative": "video", "rewarded": true},
                  "image": {"fill": false, "latency_s": 0.02}}}
})";

// Parses the fixture afresh on each call, so a test may change its copy. The check is an EXPECT
// because a gtest ASSERT cannot be used in a function that returns a value.
pkg::service_support::AdInventory inventory() {
    pkg::service_support::AdInventory inv;
    std::string error;
    EXPECT_TRUE(pkg::service_support::AdInventory::parse(nlohmann::json::parse(k_inventory), "fixture", inv, error)) << error;
    return inv;
}

// Events as they were raised, with the thread they were raised on.
class Recorder {
public:
    // Suits events that carry no data. Events with data go through add() from a lambda that writes
    // the data into the name, as in "failed:" plus the message.
    std::function<void()> on(std::string name) {
        return [this, name] { add(name); };
    }
    // Called from the networks' threads while the test reads, hence the lock. The flag only ever
    // goes from true to false: a single event on the main thread is remembered, whatever comes
    // later.
    void add(const std::string& name) {
        std::lock_guard lock(mutex_);
        events_.push_back(name);
        off_main_ = off_main_ && std::this_thread::get_id() != main_;
    }
    // Returns at once if the event has already been recorded, even long ago. To wait for a second
    // occurrence, a test must poll count() for 2 instead.
    bool wait_for(const std::string& name, double seconds = 10.0) {
        return services_test::wait_until([&] { return count(name) > 0; }, seconds);
    }
    // Compares whole names, so "loaded" does not match "failed:loaded" or any longer name.
    int count(const std::string& name) {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count(events_.begin(), events_.end(), name));
    }
    // Returns a copy made under the lock, so a test can compare it while a network thread goes on
    // adding.
    std::vector<std::string> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // Also true when nothing has been recorded, so it says something only next to a check of the
    // events themselves.
    bool all_off_main() {
        std::lock_guard lock(mutex_);
        return off_main_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> events_;
    // The thread that constructs the recorder counts as the main one, so a recorder has to be made
    // on the test's own thread.
    const std::thread::id main_ = std::this_thread::get_id();
    bool off_main_ = true;
};

// Frames of the held game until the stage lets go; the count of frames it held.
int frames_until_released(pkg::service_support::AdStage& stage, int limit = 10000) {
    // The frame in which the ad ends is counted too: 0.5 s in steps of 1/60 s gives 30. A stage
    // that never lets go yields the limit instead of hanging the test.
    int frames = 0;
    while (stage.holds_game() && frames < limit) {
        stage.frame(k_frame);
        ++frames;
    }
    return frames;
}

// Keeps the order and drops the parameters, so a test can compare the whole sequence with one
// list.
std::vector<std::string> journal_names(pkg::service_support::EventJournal& journal) {
    std::vector<std::string> out;
    for (const auto& e : journal.take()) out.push_back(e.name);
    return out;
}

// The stage and the journal are declared before the network because its constructor takes them,
// and members are built in the order of their declaration. A stage built with true lets go of the
// game by itself once an ad has run its length; one built with false waits for the player.
struct NetworkA {
    pkg::service_support::AdStage stage{true};
    pkg::service_support::EventJournal journal;
    pkg::ads_a::Network net{inventory().a, stage, &journal, 7};
    Recorder rec;

    // Blocks until the network's thread reports the start-up, which is why "initialized" is the
    // first entry in the expected lists. A failed ASSERT leaves only this function, and the test
    // itself goes on.
    void start() {
        net.initialize([this](const pkg::ads_a::InitializationStatus&) { rec.add("initialized"); });
        ASSERT_TRUE(rec.wait_for("initialized"));
    }
    // The handlers are attached before the caller can call load(), so no event of the load is
    // missed.
    std::shared_ptr<pkg::ads_a::InterstitialAd> interstitial(const std::string& unit) {
        auto ad = pkg::ads_a::InterstitialAd::create(net, unit);
        ad->on_ad_loaded += rec.on("loaded");
        ad->on_ad_failed_to_load += [this](const pkg::ads_a::AdError& e) { rec.add("failed:" + e.message); };
        ad->on_ad_opening += rec.on("opening");
        ad->on_ad_closed += rec.on("closed");
        ad->on_ad_leaving_application += rec.on("leaving");
        return ad;
    }
};

TEST(AdNetworkA, AnInterstitialLoadsShowsForItsLengthAndClosesWithEveryEventOnTheNetworksThread) {
    NetworkA a;
    a.start();
    auto ad = a.interstitial("inter");
    ad->load({});
    EXPECT_FALSE(ad->is_loaded());  // a load takes its latency
    ASSERT_TRUE(a.rec.wait_for("loaded"));
    ASSERT_TRUE(ad->is_loaded());
    // show() acts on the stage before it returns, so the next two checks need no waiting: the game
    // is held and the loaded ad is used up.
    ad->show();
    EXPECT_TRUE(a.stage.holds_game());
    EXPECT_FALSE(ad->is_loaded());
    EXPECT_EQ(frames_until_released(a.stage), 30);  // 0.5 s at 60 frames a second
    // The stage has let go on this thread, but the closing event is raised on the network's thread
    // and may come a little later.
    ASSERT_TRUE(a.rec.wait_for("closed"));
    EXPECT_EQ(a.rec.events(), (std::vector<std::string>{"initialized", "loaded", "opening", "closed"}));
    EXPECT_TRUE(a.rec.all_off_main());
    // The journal also holds the calls made by the game, such as create, load and show, between
    // the events the network raised.
    EXPECT_EQ(journal_names(a.journal),
              (std::vector<std::string>{"A.initialize", "A.initialization_complete", "A.interstitial.create",
                                        "A.interstitial.load", "A.interstitial.loaded", "A.interstitial.show",
                                        "A.interstitial.opening", "A.interstitial.closed"}));
    ad->show();  // shown once: nothing more
    EXPECT_FALSE(a.stage.holds_game());
}

// Each case names a unit, an override and the exact event expected. The same unit "never" fails by
// the inventory and loads under the fill override, while "inter" forced to fail gets the general
// "No fill." because it has no failure text.
TEST(AdNetworkA, FillFollowsTheInventoryTheTestIdsAndTheTestOverrides) {
    struct Case {
        std::string unit;
        pkg::service_support::FillOverride how;
        std::string expect;
    } cases[] = {
        {"never", pkg::service_support::FillOverride::inventory, "failed:No fill: cap reached."},
        {"kestrel-test/interstitial", pkg::service_support::FillOverride::inventory, "loaded"},  // test ids always fill
        {"inter", pkg::service_support::FillOverride::fail, "failed:No fill."},
        {"never", pkg::service_support::FillOverride::fill, "loaded"},
        {"no-such-unit", pkg::service_support::FillOverride::inventory, "failed:Unknown ad unit."},
    };
    for (const Case& c : cases) {
        // A new network and recorder for each case, so that neither an override nor an event of an
        // earlier case can satisfy the wait.
        NetworkA a;
        a.start();
        // Set before load(), so that the override is in place when the network decides about the
        // fill.
        a.net.set_fill_override(c.unit, c.how);
        auto ad = a.interstitial(c.unit);
        ad->load({});
        EXPECT_TRUE(a.rec.wait_for(c.expect)) << c.unit;
    }
    // start() is left out on purpose. The load must still be answered, with a failure event, so
    // that a game waiting for either event does not hang.
    NetworkA unstarted;
    auto ad = unstarted.interstitial("inter");
    ad->load({});
    EXPECT_TRUE(unstarted.rec.wait_for("failed:Network A was not started."));
}

// Plays the same video twice and differs only in how it ends. The two expected lists are equal but
// for the reward, which has to come before "closed".
TEST(AdNetworkA, RewardedVideosRewardBeforeTheCloseOnlyWhenPlayedToTheEnd) {
    for (auto end : {pkg::service_support::AdEnd::finished, pkg::service_support::AdEnd::skipped}) {
        NetworkA a;
        a.start();
        auto& rv = a.net.reward_based_video();
        rv.on_ad_loaded += a.rec.on("loaded");
        rv.on_ad_opening += a.rec.on("opening");
        rv.on_ad_started += a.rec.on("started");
        // The cast to int keeps decimals out of the text, so the fixture's amount of 5 gives
        // "rewarded:coins:5".
        rv.on_ad_rewarded += [&](const pkg::ads_a::Reward& r) { a.rec.add("rewarded:" + r.type + ":" + std::to_string(int(r.amount))); };
        rv.on_ad_closed += a.rec.on("closed");
        rv.load({}, "rv");
        ASSERT_TRUE(a.rec.wait_for("loaded"));
        rv.show();
        ASSERT_TRUE(a.stage.holds_game());
        // Lets the ad run for one frame and then ends it by hand with the outcome under test, so
        // the video's 30 frames need not be stepped.
        a.stage.frame(k_frame);
        ASSERT_TRUE(a.stage.end_current(end));
        ASSERT_TRUE(a.rec.wait_for("closed"));
        const std::vector<std::string> played{"initialized", "loaded", "opening", "started", "rewarded:coins:5", "closed"};
        const std::vector<std::string> skipped{"initialized", "loaded", "opening", "started", "closed"};
        EXPECT_EQ(a.rec.events(), end == pkg::service_support::AdEnd::finished ? played : skipped);
        EXPECT_TRUE(a.rec.all_off_main());
    }

    // The other rewarded type, shown without a load: the refusal arrives as an event with a
    // message, not as a return value of show().
    NetworkA a;
    a.start();
    auto ad = pkg::ads_a::RewardedAd::create(a.net, "rv");
    ad->on_ad_failed_to_show += [&](const pkg::ads_a::AdError& e) { a.rec.add("failed_to_show:" + e.message); };
    ad->show();  // not loaded
    EXPECT_TRUE(a.rec.wait_for("failed_to_show:The ad is not ready."));
}

TEST(AdNetworkA, BannersShowAtTheirAnchorsAtTheirSizesAndAClickLeavesTheApp) {
    NetworkA a;
    // 720 points over 360 units make the scale 2, so the 320 by 50 unit banner measures 640 by 100
    // points.
    a.stage.set_screen_size({1280, 720});  // 2 points per unit: a 360-unit-high phone
    a.start();
    auto banner = pkg::ads_a::BannerView::create(a.net, "banner", pkg::ads_a::AdSize::banner, pkg::ads_a::AdPosition::bottom_right);
    banner->on_ad_loaded += a.rec.on("loaded");
    banner->on_ad_opening += a.rec.on("opening");
    banner->on_ad_leaving_application += a.rec.on("leaving");
    banner->on_ad_closed += a.rec.on("closed");
    banner->show();  // before the load: shown once it fills
    EXPECT_EQ(a.stage.visible_banner_count(), 0);
    banner->load({});
    ASSERT_TRUE(a.rec.wait_for("loaded"));
    // The show() made before the load was remembered: the banner is visible once it has filled,
    // without a second call.
    EXPECT_EQ(a.stage.visible_banner_count(), 1);
    EXPECT_FLOAT_EQ(banner->width_in_pixels(), 640.0f);
    EXPECT_FLOAT_EQ(banner->height_in_pixels(), 100.0f);

    // The expected top left corner in points for each position. On 1280 by 720 with a banner of
    // 640 by 100, centred x is (1280 - 640) / 2 = 320, right x is 1280 - 640 = 640, bottom y is
    // 720 - 100 = 620 and centred y is (720 - 100) / 2 = 310.
    struct Where {
        pkg::ads_a::AdPosition position;
        glm::vec2 min;
    } anchors[] = {{pkg::ads_a::AdPosition::top, {320, 0}},         {pkg::ads_a::AdPosition::bottom, {320, 620}},
                   {pkg::ads_a::AdPosition::top_left, {0, 0}},      {pkg::ads_a::AdPosition::top_right, {640, 0}},
                   {pkg::ads_a::AdPosition::bottom_left, {0, 620}}, {pkg::ads_a::AdPosition::bottom_right, {640, 620}},
                   {pkg::ads_a::AdPosition::center, {320, 310}}};
    pkg::service_support::AdStage::Rect r{};
    for (const Where& w : anchors) {
        banner->set_position(w.position);
        // The stage knows the banner by the number 1, the first and only one added here. The new
        // place is read straight after set_position(), without a frame in between.
        r = *a.stage.banner_rect(1);
        EXPECT_EQ(r.min, w.min) << static_cast<int>(w.position);
    }
    // r still holds the last position of the loop, bottom right from (640, 620) to (1280, 720), so
    // the tap lands in its middle at (960, 670).
    EXPECT_TRUE(a.stage.handle_input({true, (r.min + r.max) * 0.5f}));
    ASSERT_TRUE(a.rec.wait_for("closed"));
    EXPECT_EQ(a.rec.events(), (std::vector<std::string>{"initialized", "loaded", "opening", "leaving", "closed"}));
    EXPECT_FALSE(a.stage.handle_input({true, {5, 5}}));  // a tap beside the banner is the game's

    banner->hide();
    EXPECT_EQ(a.stage.visible_banner_count(), 0);
    // Adaptive sizes are in units, not points: the screen's 1280 points at scale 2 give a width of
    // 640.
    EXPECT_EQ(a.net.current_orientation_anchored_adaptive_full_width(), pkg::ads_a::AdSize::of(640, 60));
    EXPECT_EQ(a.net.anchored_adaptive_size(pkg::ads_a::Orientation::portrait, 360), pkg::ads_a::AdSize::of(360, 54));
}

// Turns the network's calls into recorder names such as "finish:video:finished", so that a test
// can wait for a placement and its result with one string. The error code is dropped; the message
// already names the placement.
class Listener : public pkg::ads_u::Listener {
public:
    explicit Listener(Recorder& rec) : rec_(rec) {}
    void on_ready(const std::string& p) override { rec_.add("ready:" + p); }
    void on_did_error(pkg::ads_u::ErrorCode, const std::string& m) override { rec_.add("error:" + m); }
    void on_did_start(const std::string& p) override { rec_.add("start:" + p); }
    void on_did_finish(const std::string& p, pkg::ads_u::ShowResult r) override {
        rec_.add("finish:" + p + ":" + pkg::ads_u::to_string(r));
    }

private:
    Recorder& rec_;
};

TEST(AdNetworkU, PlacementsGetReadyAfterStartUpShowAndReportTheirResultToTheListeners) {
    pkg::service_support::AdStage stage(true);
    pkg::service_support::EventJournal journal;
    pkg::ads_u::Network net(inventory().u, stage, &journal, 3);
    Recorder rec;
    // Added before initialize(), because placements load by themselves after the start-up and
    // their first ready events would otherwise have no listener.
    net.add_listener(std::make_shared<Listener>(rec));
    EXPECT_FALSE(net.is_ready("video"));
    net.initialize("orbit-game", true);
    ASSERT_TRUE(rec.wait_for("ready:video"));
    ASSERT_TRUE(rec.wait_for("ready:rewardedVideo"));
    EXPECT_TRUE(net.is_ready("video"));

    net.show("video");
    ASSERT_TRUE(stage.holds_game());
    // Showing uses up the placement's ad at once; it becomes ready again only after the network
    // has loaded the next one.
    EXPECT_FALSE(net.is_ready("video"));
    ASSERT_TRUE(rec.wait_for("start:video"));
    EXPECT_EQ(frames_until_released(stage), 30);
    ASSERT_TRUE(rec.wait_for("finish:video:finished"));
    // wait_for() would return at once on the first ready event, so the second load is awaited by
    // its count.
    ASSERT_TRUE(services_test::wait_until([&] { return rec.count("ready:video") == 2; }));  // loaded again

    net.show("rewardedVideo");
    // The ad is on the stage as soon as show() returns, so it can be skipped without stepping a
    // frame.
    ASSERT_TRUE(stage.end_current(pkg::service_support::AdEnd::skipped));
    ASSERT_TRUE(rec.wait_for("finish:rewardedVideo:skipped"));

    // A show that cannot happen is answered twice: an error with the text, and a finish with the
    // result "failed". The stage never takes the game.
    net.show("image");  // never fills
    ASSERT_TRUE(rec.wait_for("finish:image:failed"));
    EXPECT_EQ(rec.count("error:Placement image is not ready"), 1);
    EXPECT_FALSE(stage.holds_game());
    EXPECT_TRUE(rec.all_off_main());

    // A test makes it ready; shown as placement content, only its own callback hears the result.
    net.set_placement_ready("image", true);
    ASSERT_TRUE(rec.wait_for("ready:image"));
    // The placement's content comes back as a base type. The cast gives null if it is not content
    // that can show an ad, which the next line catches.
    auto content = std::dynamic_pointer_cast<pkg::ads_u::ShowAdPlacementContent>(net.get_placement_content("image"));
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->is_ready());
    content->show([&](pkg::ads_u::ShowResult r) { rec.add(std::string("content:") + pkg::ads_u::to_string(r)); });
    frames_until_released(stage);
    ASSERT_TRUE(rec.wait_for("content:finished"));
    // Checked only after the callback has come, when the ad is known to have ended. Both counts
    // must be zero, since the listeners are passed over for content shown this way.
    EXPECT_EQ(rec.count("finish:image:finished"), 0);
    EXPECT_EQ(rec.count("start:image"), 0);

    pkg::ads_u::MetaData gdpr("gdpr");
    gdpr.set("consent", "true");
    net.set_metadata(gdpr);
    ASSERT_EQ(net.metadata().size(), 1u);
    EXPECT_EQ(net.metadata()[0].entries().at("consent"), "true");
    // The journal holds many other events by now. The name is compared first, so && looks up the
    // category and the entries only in an event that has them.
    bool journalled = false;
    for (const auto& e : journal.take())
        journalled |= e.name == "U.set_metadata" && e.params["category"] == "gdpr" && e.params["entries"]["consent"] == "true";
    EXPECT_TRUE(journalled);
}

// The publisher's frequency cap: a capped network answers as one with nothing ready, so the game's
// placement logic never sees the cap. The interval runs from the start of the last full-screen ad,
// a first session opens without any, a restart keeps the interval and rewarded videos go uncapped.
TEST(AdPacing, CappedInterstitialsReadAsNotReadyUntilTheIntervalAndTheFirstSessionGraceHavePassed) {
    services_test::TempDir dir;
    const std::filesystem::path record = dir / "ad_pacing_a.json";
    pkg::service_support::AdInventory inv = inventory();
    // The first value is the interval between full-screen ads, the second the grace at the start
    // of a first session, both in seconds. Network U gets no grace, so its first video can be
    // shown at once.
    inv.a.frequency_cap = {0.6, 0.4};
    inv.u.frequency_cap = {0.6, 0.0};

    // Waits for the loaded event and not for is_loaded(), because under a cap is_loaded() stays
    // false although the ad has arrived.
    auto loaded_after = [](NetworkA& a, const std::shared_ptr<pkg::ads_a::InterstitialAd>& ad) {
        ad->load({});
        return services_test::wait_until([&] { return a.rec.count("loaded") > 0; });
    };
    {
        NetworkA a;
        a.net.pacing().set_cap(inv.a.frequency_cap);
        // Given before start(). The file does not exist yet, which makes this a first session.
        a.net.set_pacing_record(record);
        a.start();
        EXPECT_TRUE(a.net.pacing().first_session());
        auto ad = a.interstitial("inter");
        ASSERT_TRUE(loaded_after(a, ad));
        EXPECT_FALSE(ad->is_loaded()) << "no full-screen ad in the first moments of a first session";
        ad->show();
        EXPECT_FALSE(a.stage.holds_game());
        // No second load is made: the ad that was held back reads as loaded once the 0.4 s of
        // grace have passed.
        ASSERT_TRUE(services_test::wait_until([&] { return ad->is_loaded(); }, 2.0));
        ad->show();
        ASSERT_TRUE(a.stage.holds_game());
        // The frames are stepped without sleeping, so the ad's half second takes hardly any real
        // time and most of the 0.6 s interval is still ahead.
        frames_until_released(a.stage);

        auto next = a.interstitial("inter");
        next->load({});
        ASSERT_TRUE(services_test::wait_until([&] { return a.rec.count("loaded") == 2; }));
        EXPECT_FALSE(next->is_loaded()) << "the next one waits for the interval";
        ASSERT_TRUE(services_test::wait_until([&] { return next->is_loaded(); }, 2.0));
    }
    {
        // A restart is no first session, and the last ad's time carries over.
        NetworkA a;
        // Sixty seconds cannot run out during the test. As this is no first session, the grace
        // does not apply and only the recorded time of the last ad can hold the next one back.
        a.net.pacing().set_cap(pkg::service_support::FrequencyCap{60.0, 60.0});
        a.net.set_pacing_record(record);
        a.start();
        EXPECT_FALSE(a.net.pacing().first_session());
        auto ad = a.interstitial("inter");
        ASSERT_TRUE(loaded_after(a, ad));
        EXPECT_FALSE(ad->is_loaded()) << "an ad shown a moment ago counts across a restart";
        // With the interval at zero the same ad reads as loaded, although the grace is still 60 s.
        // This shows that the interval alone was holding it.
        a.net.pacing().set_cap(pkg::service_support::FrequencyCap{0.0, 60.0});
        EXPECT_TRUE(ad->is_loaded());
    }
    {
        // A record that cannot be read is moved aside and the session counts as a first one.
        std::ofstream(record) << "{not json";
        NetworkA a;
        a.net.set_pacing_record(record);
        a.start();
        EXPECT_TRUE(a.net.pacing().first_session());
        // += appends to the file name without a separator, giving "ad_pacing_a.json.corrupt"
        // beside the record.
        std::filesystem::path aside = record;
        aside += ".corrupt";
        EXPECT_TRUE(std::filesystem::exists(aside));
    }

    pkg::service_support::AdStage stage(true);
    pkg::ads_u::Network u(inv.u, stage, nullptr, 3);
    Recorder rec;
    u.add_listener(std::make_shared<Listener>(rec));
    u.initialize("orbit-game", true);
    ASSERT_TRUE(rec.wait_for("ready:video"));
    ASSERT_TRUE(rec.wait_for("ready:rewardedVideo"));
    u.show("video");
    ASSERT_TRUE(stage.holds_game());
    frames_until_released(stage);
    // Waiting for the second ready event makes sure the next ad has been loaded, so the "not
    // ready" below can come only from the cap.
    ASSERT_TRUE(services_test::wait_until([&] { return rec.count("ready:video") == 2; }));
    EXPECT_FALSE(u.is_ready("video")) << "capped: the placement reads as not ready";
    u.show("video");
    EXPECT_FALSE(stage.holds_game());
    EXPECT_TRUE(u.is_ready("rewardedVideo")) << "a rewarded video is the player's choice";
    ASSERT_TRUE(services_test::wait_until([&] { return u.is_ready("video"); }, 2.0));
}

TEST(AdStage, InAWindowTheAdWaitsForItsControlsAndTakesAllInput) {
    pkg::service_support::AdStage stage(false);
    stage.set_screen_size({1280, 720});
    std::vector<std::string> seen;
    // Presents an ad straight on the stage, without a network. The callbacks run on this thread
    // during frame() or handle_input(), so the list needs no lock and is complete as soon as those
    // calls return.
    auto present = [&](pkg::service_support::AdKind kind, double length, double skip_after) {
        pkg::service_support::Presentation p;
        p.network = "A";
        p.kind = kind;
        p.creative.length_s = length;
        p.creative.skip_after_s = skip_after;
        p.on_reward = [&] { seen.push_back("reward"); };
        p.on_end = [&](pkg::service_support::AdEnd how) { seen.push_back(pkg::service_support::to_string(how)); };
        ASSERT_TRUE(stage.present(p));
    };
    const pkg::service_support::AdInput back{false, {}, false, true}, confirm{false, {}, true, false};

    present(pkg::service_support::AdKind::interstitial, 1.0, 0.5);
    EXPECT_TRUE(stage.handle_input(back));  // too early to close: taken, nothing happens
    EXPECT_TRUE(stage.holds_game());
    // 31 frames are about 0.517 s, past the 0.5 s before which the ad cannot be closed and short
    // of its full length of 1 s. The one frame beyond 30 absorbs rounding.
    for (int i = 0; i < 31; ++i) stage.frame(k_frame);
    EXPECT_TRUE(stage.handle_input(back));
    EXPECT_FALSE(stage.holds_game());

    present(pkg::service_support::AdKind::video, 1.0, 0.25);
    stage.handle_input(confirm);
    EXPECT_TRUE(stage.holds_game());
    // The skip control opens after 0.25 s, which is 15 frames; one more is stepped for rounding.
    // The same confirm had no effect before that.
    for (int i = 0; i < 16; ++i) stage.frame(k_frame);
    stage.handle_input(confirm);  // the skip control
    EXPECT_FALSE(stage.holds_game());

    // The ad runs for 30 frames, and 120 are stepped to show that passing its end does not close
    // it.
    present(pkg::service_support::AdKind::rewarded, 0.5, -1.0);
    for (int i = 0; i < 120; ++i) stage.frame(k_frame);
    EXPECT_TRUE(stage.holds_game());  // played, and waits for the player to close it
    EXPECT_TRUE(stage.showing()->reward_earned);
    stage.handle_input(back);
    // An interstitial shut by the player ends as "closed" and a video cut short as "skipped". The
    // rewarded ad was played through, so shutting it afterwards still counts as "finished", with
    // the reward before it.
    EXPECT_EQ(seen, (std::vector<std::string>{"closed", "skipped", "reward", "finished"}));
    EXPECT_FALSE(stage.present({}) && stage.present({}));  // one full-screen ad at a time
}

}  // namespace
