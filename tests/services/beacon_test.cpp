// Beacon: the dependency check's continuation on the worker, fetch and activate from a loopback
// server, real throttling (also across a restart), the cache expiration, analytics by name.
#include <thread>

#include <gtest/gtest.h>

#include "packages/analytics/sinks.h"
#include "packages/beacon/beacon.h"
#include "tests/services/service_test_support.h"

namespace {

using services_test::LoopbackServer;
using services_test::TempDir;

// Drives the platform object end to end, with the options built here as the common ground: two
// fetches per 600-second window, a near-instant dependency check and a short time-out. Where a
// fetch is tested, a loopback server supplies the document and counts requests, so a test can tell
// an answer from the network from one given locally. Tasks finish on other threads, so each test
// waits with a limit before it reads a result. An empty source or state path is passed where a
// test needs no server or no saved state.
pkg::beacon::Options options(const std::string& source, const std::filesystem::path& state) {
    pkg::beacon::Options o;
    o.config_source = source;
    o.state_file = state;
    o.fetches_per_window = 2;
    o.throttle_window_s = 600;
    o.dependency_check_s = 0.01;
    o.timeout_s = 2.0;
    return o;
}

TEST(Beacon, TheDependencyCheckContinuesOnTheWorkerWithTheStatus) {
    engine::MainThreadQueue main;
    pkg::beacon::Platform platform(options("", {}), main);
    for (auto want : {pkg::beacon::DependencyStatus::available, pkg::beacon::DependencyStatus::unavailable_updating}) {
        platform.set_dependency_result(want);
        std::atomic<bool> done{false};
        std::thread::id ran_on;
        pkg::beacon::DependencyStatus got{};
        platform.check_and_fix_dependencies_async().continue_with([&](const auto& task) {
            ran_on = std::this_thread::get_id();
            got = task.result();
            // Set last: the atomic store publishes the plain writes to ran_on and got, which the
            // test thread reads only after it has seen done.
            done = true;
        });
        ASSERT_TRUE(services_test::wait_until([&] { return done.load(); }));
        EXPECT_NE(ran_on, std::this_thread::get_id());
        EXPECT_EQ(got, want);
    }
    EXPECT_STREQ(pkg::beacon::to_string(pkg::beacon::DependencyStatus::unavailable_updating), "UnavailableUpdating");
    EXPECT_EQ(platform.default_app().name(), "[DEFAULT]");
}

TEST(Beacon, FetchesAreThrottledPerWindowEvenAcrossARestartAndTheCacheAnswersMeanwhile) {
    TempDir dir;
    LoopbackServer server;
    server.set_document(R"({"FailAds": "U", "Lives": 4})");
    engine::MainThreadQueue main;
    // Taken before the first fetch, so it is a lower bound for both the fetch time and the start
    // of the throttle window.
    const auto before = std::chrono::system_clock::now();
    {
        pkg::beacon::Platform platform(options(server.url("/doc"), dir / pkg::beacon::state_file_name), main);
        auto& rc = platform.remote_config();
        ASSERT_TRUE(rc.set_defaults_async({{"FailAds", "A"}}).wait(5));
        EXPECT_EQ(rc.get_value("FailAds").source, pkg::beacon::ValueSource::default_value);

        // FetchComplete runs on the main thread: nothing happens until the queue is drained.
        bool completed = false;
        // A maximum age of zero accepts no cached answer, so this goes to the server and uses the
        // first of the two fetches in the window.
        rc.fetch_async(std::chrono::seconds(0)).continue_with_on_main_thread(main, [&](const auto& t) {
            completed = t.is_completed();
        });
        ASSERT_TRUE(services_test::drain_until(main, [&] { return completed; }));
        EXPECT_EQ(rc.info().last_fetch_status, pkg::beacon::LastFetchStatus::success);
        EXPECT_GE(rc.info().fetch_time, before - std::chrono::seconds(1));
        EXPECT_EQ(rc.get_value("FailAds").string_value(), "A");  // fetched, not yet active
        // Fetching only stores the new values; activation makes them current, which is why FailAds
        // reads "A" just above and "U" just below.
        auto activated = rc.activate_async();
        ASSERT_TRUE(activated.wait(5));
        EXPECT_TRUE(activated.result());
        EXPECT_EQ(rc.get_value("FailAds").string_value(), "U");
        EXPECT_EQ(rc.get_value("FailAds").source, pkg::beacon::ValueSource::remote_value);
        EXPECT_EQ(rc.get_value("Lives").long_value(), 4);

        auto second = rc.fetch_async(std::chrono::seconds(0));
        ASSERT_TRUE(second.wait(5));
        EXPECT_TRUE(second.is_completed());
        // Third fetch in a window that allows two: it faults without reaching the server, which is
        // why the request count below stays at 2.
        auto third = rc.fetch_async(std::chrono::seconds(0));
        ASSERT_TRUE(third.wait(5));
        EXPECT_TRUE(third.is_faulted());
        EXPECT_EQ(rc.info().last_fetch_status, pkg::beacon::LastFetchStatus::failure);
        EXPECT_EQ(rc.info().last_fetch_failure_reason, pkg::beacon::FetchFailureReason::throttled);
        const auto end = rc.info().throttled_end_time;
        // The window is 600 s. Counted from a first fetch made just after before, it ends at about
        // before + 600, above the lower limit of 590; the upper limit of now + 601 leaves a second
        // of slack.
        EXPECT_GT(end, before + std::chrono::seconds(590));
        EXPECT_LT(end, std::chrono::system_clock::now() + std::chrono::seconds(601));
        EXPECT_EQ(server.document_requests(), 2);

        // A fetch that accepts an hour-old cache is answered from it, throttled or not.
        auto cached = rc.fetch_async(std::chrono::seconds(3600));
        ASSERT_TRUE(cached.wait(5));
        EXPECT_TRUE(cached.is_completed());
        EXPECT_EQ(server.document_requests(), 2);
    }
    // The first platform is gone by now and this one gets no defaults and activates nothing, so
    // "U" can only come from the state file. The spent fetches are read back from it too, or the
    // next fetch would reach the server and raise the count to 3.
    pkg::beacon::Platform again(options(server.url("/doc"), dir / pkg::beacon::state_file_name), main);
    EXPECT_EQ(again.remote_config().get_value("FailAds").string_value(), "U");  // active values kept
    auto throttled = again.remote_config().fetch_async(std::chrono::seconds(0));
    ASSERT_TRUE(throttled.wait(5));
    EXPECT_TRUE(throttled.is_faulted());
    EXPECT_EQ(again.remote_config().info().last_fetch_failure_reason, pkg::beacon::FetchFailureReason::throttled);
    EXPECT_EQ(server.document_requests(), 2);
}

TEST(Beacon, AFailedFetchReportsAnErrorAndChangesNothing) {
    TempDir dir;
    LoopbackServer server;
    server.set_document("oops", 500);
    engine::MainThreadQueue main;
    pkg::beacon::Platform platform(options(server.url("/doc"), {}), main);
    auto t = platform.remote_config().fetch_async(std::chrono::seconds(0));
    ASSERT_TRUE(t.wait(5));
    EXPECT_TRUE(t.is_faulted());
    EXPECT_EQ(platform.remote_config().info().last_fetch_failure_reason, pkg::beacon::FetchFailureReason::error);
    // The failed fetch left nothing to activate, so the task itself succeeds but its result is
    // false.
    auto activated = platform.remote_config().activate_async();
    ASSERT_TRUE(activated.wait(5));
    EXPECT_FALSE(activated.result());
}

// The game closing cuts a fetch in flight short: its task ends (faulted) at once, not at the time-out.
TEST(Beacon, AFetchFromASourceThatHangsEndsWhenTheGameCloses) {
    LoopbackServer server;
    engine::MainThreadQueue main;
    auto o = options(server.url("/hang"), {});
    // Far longer than the 5 s allowed after the cancel, so a task that ends in time cannot have
    // ended through its own time-out.
    o.timeout_s = 60.0;
    pkg::beacon::Platform platform(o, main);
    auto t = platform.remote_config().fetch_async(std::chrono::seconds(0));
    // The request must have reached the server before the cancel; otherwise the test could cancel
    // before any transfer was in flight.
    ASSERT_TRUE(server.wait_hanging(1, 10.0));
    EXPECT_FALSE(t.wait(0.05));
    platform.cancel_transfers();
    ASSERT_TRUE(t.wait(5.0)) << "the fetch still waits for the server";
    EXPECT_TRUE(t.is_faulted());
}

TEST(Beacon, AnalyticsEventsByNameGoToTheSharedQueue) {
    TempDir dir;
    std::string error;
    auto q = pkg::analytics::EventQueue::open({dir / "analytics.db"}, error);
    ASSERT_TRUE(q) << error;
    engine::MainThreadQueue main;
    pkg::service_support::EventJournal journal;
    // The platform gets plain pointers to the queue and the journal. Both are declared before it
    // and so are destroyed after it; keep that order.
    pkg::beacon::Platform platform(options("", {}), main, q.get(), &journal);
    platform.analytics().log_event("LevelStarted__1");
    // Logged events need to be flushed before the queue is read back.
    q->flush();
    const auto all = q->all();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].sink, "beacon");
    EXPECT_EQ(all[0].name, "LevelStarted__1");
    const auto entries = journal.take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].channel, "analytics");
}

}  // namespace
