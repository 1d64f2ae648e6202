// The analytics queue, sinks, report and uploader: durable local events, the cap, a corrupt file
// moved aside, and delivery to a loopback collector that fails, or whose sender is killed mid-batch.
#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "packages/analytics/event_queue.h"
#include "packages/analytics/report.h"
#include "packages/analytics/sinks.h"
#include "packages/analytics/uploader.h"
#include "tests/services/service_test_support.h"
#include "tests/support/child_process.h"

namespace {

using services_test::LoopbackServer;
using services_test::TempDir;

std::unique_ptr<pkg::analytics::EventQueue> open_queue(const std::filesystem::path& file, int64_t cap = 100000) {
    std::string error;
    auto q = pkg::analytics::EventQueue::open({file, cap}, error);
    EXPECT_TRUE(q) << error;
    return q;
}

TEST(AnalyticsQueue, KeepsEventsAcrossReopeningAndDropsTheOldestPastTheCap) {
    TempDir dir;
    {
        auto q = open_queue(dir / "analytics.db", 6);
        for (int i = 0; i < 10; ++i) q->enqueue("standard", "e" + std::to_string(i), {{"i", i}});
        q->flush();
    }
    auto q = open_queue(dir / "analytics.db", 6);
    const auto all = q->all();
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all.front().name, "e4");
    EXPECT_EQ(all.back().params["i"], 9);
    EXPECT_EQ(q->dropped(), 4);
    EXPECT_EQ(q->pending_count(), 6);
    EXPECT_EQ(all.front().id.size(), 32u);
    EXPECT_NE(all.front().id, all.back().id);
}

TEST(AnalyticsQueue, AnUnreadableFileIsMovedAsideAndANewQueueStarts) {
    TempDir dir;
    {
        std::ofstream f(dir / "analytics.db");
        f << "this is not a database, it is a note left in the wrong place";
    }
    auto q = open_queue(dir / "analytics.db");
    ASSERT_TRUE(q);
    EXPECT_TRUE(q->open_report().moved_aside);
    EXPECT_TRUE(std::filesystem::exists(q->open_report().moved_to));
    EXPECT_NE(q->open_report().moved_to.string().find(".corrupt-"), std::string::npos);
    q->enqueue("standard", "LevelStart", {{"Level", 1}});
    q->flush();
    EXPECT_EQ(q->count(), 1);
}

TEST(AnalyticsSinks, WriteEveryCallToTheQueueAndTheJournalAndFoldIntoTheLevelReport) {
    TempDir dir;
    auto q = open_queue(dir / "analytics.db");
    pkg::service_support::EventJournal journal;
    pkg::analytics::StandardEvents standard(*q, &journal);
    pkg::analytics::Progression progression(*q, &journal);
    progression.initialize();
    for (int i = 0; i < 3; ++i) standard.custom_event("LevelStart", {{"Level", 1}});
    standard.custom_event("LevelFailed", {{"Level", 1}});
    standard.custom_event("LevelCompleted", {{"Level", 1}, {"Tries", 3}});
    standard.custom_event("LevelStart", {{"Level", 2}});
    standard.level_start(7);  // the panel report: not counted twice
    progression.add_progression_event(pkg::analytics::ProgressionStatus::complete, "Game", 1);
    progression.add_progression_event(pkg::analytics::ProgressionStatus::fail, "2");
    q->flush();

    const auto all = q->all();
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all[6].name, "level_start");
    EXPECT_EQ(all[6].params["level_index"], 7);
    EXPECT_EQ(all[7].sink, "progression");
    EXPECT_EQ(all[7].params, (nlohmann::json{{"status", "complete"}, {"status_code", 2}, {"progression", "Game"}, {"score", 1}}));
    EXPECT_FALSE(all[8].params.contains("score"));
    EXPECT_EQ(journal.take().size(), 10u);  // the nine events and the start-up

    const auto report = pkg::analytics::to_json(pkg::analytics::level_report(all));
    EXPECT_EQ(report, nlohmann::json::parse(R"([
        {"level": 1, "starts": 3, "completions": 1, "failures": 1, "tries_at_completion": 3, "completion_rate": 0.3333333333333333},
        {"level": 2, "starts": 1, "completions": 0, "failures": 0, "tries_at_completion": 0, "completion_rate": 0.0}])"));
}

TEST(AnalyticsUploader, RefusesWhatCouldChangeTheQueryOrLeaveTheMachineUnasked) {
    TempDir dir;
    auto q = open_queue(dir / "analytics.db");
    struct Case {
        std::string url, table;
        pkg::analytics::CollectorFormat format;
        bool starts;
    };
    const Case cases[] = {
        {"", "hazardrun.events", pkg::analytics::CollectorFormat::json, false},  // nothing configured: stays local
        {"ftp://127.0.0.1/x", "t", pkg::analytics::CollectorFormat::json, false},
        {"http://127.0.0.1:9/", "events; DROP TABLE events", pkg::analytics::CollectorFormat::clickhouse, false},
        {"http://127.0.0.1:9/", "db.events.more", pkg::analytics::CollectorFormat::clickhouse, false},
        {"http://127.0.0.1:9/", "1events", pkg::analytics::CollectorFormat::clickhouse, false},
        {"http://127.0.0.1:9/", "hazardrun.events", pkg::analytics::CollectorFormat::clickhouse, true},
        {"http://127.0.0.1:9/", "events_2", pkg::analytics::CollectorFormat::clickhouse, true},
    };
    for (const Case& c : cases) {
        pkg::analytics::CollectorOptions o;
        o.url = c.url;
        o.table = c.table;
        o.format = c.format;
        o.idle_poll_s = 0.05;
        pkg::analytics::Uploader u(*q, o);
        std::string error;
        EXPECT_EQ(u.start(error), c.starts) << c.url << " " << c.table << ": " << error;
    }
}

TEST(AnalyticsUploader, ClickHouseBatchesAreOneJsonObjectPerLine) {
    pkg::analytics::QueuedEvent e;
    e.id = "abc";
    e.time_ms = 1700000000123;
    e.sink = "standard";
    e.name = "LevelStart";
    e.params = {{"Level", 3}};
    const std::string body = pkg::analytics::batch_body({e, e}, pkg::analytics::CollectorFormat::clickhouse);
    const auto first = nlohmann::json::parse(body.substr(0, body.find('\n')));
    EXPECT_EQ(first, (nlohmann::json{{"id", "abc"}, {"time_ms", 1700000000123}, {"sink", "standard"},
                                     {"name", "LevelStart"}, {"params", "{\"Level\":3}"}}));
    EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 2);
}

TEST(AnalyticsUploader, RetriesAfterFailuresWithBackOffAndDeliversEveryEvent) {
    TempDir dir;
    LoopbackServer collector;
    collector.fail_next(2);
    auto q = open_queue(dir / "analytics.db");
    pkg::analytics::CollectorOptions o;
    o.url = collector.url("/collect");
    o.batch_size = 40;
    o.backoff_initial_s = 0.02;
    pkg::analytics::Uploader uploader(*q, o);
    q->set_on_commit([&] { uploader.notify(); });
    std::string error;
    ASSERT_TRUE(uploader.start(error)) << error;
    for (int i = 0; i < 100; ++i) q->enqueue("standard", "LevelStart", {{"Level", i % 30 + 1}});
    q->flush();
    ASSERT_TRUE(services_test::wait_until([&] { return q->pending_count() == 0; }, 20.0));
    q->set_on_commit(nullptr);
    uploader.stop();
    EXPECT_EQ(collector.distinct().size(), 100u);
    EXPECT_EQ(collector.received(), 100u);  // failed batches were refused before anything was kept
    EXPECT_EQ(uploader.stats().failures, 2u);
}

TEST(AnalyticsUploader, KilledInTheMiddleOfABatchItSendsItAgainAndEveryEventArrivesOnceById) {
    TempDir dir;
    LoopbackServer collector;
    {
        auto q = open_queue(dir / "analytics.db");
        for (int i = 0; i < 300; ++i) q->enqueue("standard", "LevelStart", {{"Level", i % 30 + 1}});
        q->flush();
    }
    collector.hold_next();
    {
        hrtest::Child child({UPLOAD_CHILD, (dir / "analytics.db").string(), collector.url("/collect")}, dir / "child1.log");
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(collector.wait_held(20.0)) << hrtest::read_text(dir / "child1.log");
        ::kill(child.pid(), SIGKILL);  // the batch has arrived, its answer has not
        child.wait(std::chrono::seconds(10));
    }
    collector.release();
    {
        hrtest::Child child({UPLOAD_CHILD, (dir / "analytics.db").string(), collector.url("/collect")}, dir / "child2.log");
        ASSERT_TRUE(child.wait(std::chrono::seconds(60)));
        EXPECT_TRUE(child.exited_cleanly()) << child.describe_exit() << hrtest::read_text(dir / "child2.log");
    }
    auto q = open_queue(dir / "analytics.db");
    std::set<std::string> local;
    for (const auto& e : q->all()) local.insert(e.id);
    EXPECT_EQ(q->pending_count(), 0);
    EXPECT_EQ(collector.distinct(), local);
    EXPECT_EQ(local.size(), 300u);
    EXPECT_EQ(collector.received(), 350u);  // the cut-off batch of 50 came twice
}

}  // namespace
