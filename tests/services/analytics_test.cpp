// The analytics queue, sinks, report and uploader: durable local events, the cap, a corrupt file
// moved aside, and delivery to a loopback collector that fails, or whose sender is killed mid-batch.
#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "packages/analytics/event_queue.h"
#include "packages/analytics/report.h"
#include "packages/analytics/schema.h"
#include "packages/analytics/sinks.h"
#include "packages/analytics/uploader.h"
#include "tests/services/service_test_support.h"
#include "tests/support/child_process.h"

namespace {

using services_test::LoopbackServer;
using services_test::TempDir;

// Opens a queue and reports the reason if that fails. The default cap is far above what the tests
// enqueue, so events are dropped only where a test passes a smaller one.
std::unique_ptr<pkg::analytics::EventQueue> open_queue(const std::filesystem::path& file, int64_t cap = 100000) {
    std::string error;
    auto q = pkg::analytics::EventQueue::open({file, cap}, error);
    EXPECT_TRUE(q) << error;
    return q;
}

// Ten events against a cap of 6 leave e4 to e9. The checks are made on a second queue over the
// same file, so they show what was stored, including the count of 4 dropped events.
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

// Plain text fails as a database. The queue must still open, with the old file kept under a new
// name and an empty one in its place that takes events.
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
    // The path in the report carries the ".corrupt-" mark that anything_moved_aside() looks for.
    EXPECT_NE(q->open_report().moved_to.string().find(".corrupt-"), std::string::npos);
    q->enqueue("standard", "LevelStart", {{"Level", 1}});
    q->flush();
    EXPECT_EQ(q->count(), 1);
}

// Counts the rows through a connection of its own, so the result does not depend on the queue's
// view of the file. It returns -1 if the file cannot be opened or queried, which keeps a failure
// apart from an empty table.
int64_t rows_in(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    int64_t n = -1;
    // Read-only, so a missing file is an error and is not created by the check.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM events", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        // Finalizing a null statement does nothing, so a failed prepare needs no branch of its
        // own. The connection is closed even after a failed open, since SQLite may have allocated
        // a handle.
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return n;
}

// Looks only at the directory's own entries, where a queue's file would be renamed.
bool anything_moved_aside(const std::filesystem::path& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) return true;
    return false;
}

// Another process holding the file's lock is no damage: the file stays where it is with its
// events, new events wait in memory, and they reach the file once the lock is let go.
TEST(AnalyticsQueue, AFileLockedByAnotherConnectionIsKeptAndNewEventsReachItLater) {
    TempDir dir;
    const auto file = dir / "analytics.db";
    {
        // The block closes this queue, so that the other connection can take the lock.
        auto q = open_queue(file);
        for (int i = 0; i < 3; ++i) q->enqueue("standard", "old" + std::to_string(i));
        q->flush();
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // BEGIN EXCLUSIVE together with the exclusive locking mode keeps every other connection out.
    // The DELETE is there as a write inside the open transaction.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM meta WHERE key = 'x';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(other);
    std::string error;
    auto q = pkg::analytics::EventQueue::open({file, 100000, 0.1}, error);
    ASSERT_TRUE(q) << error;
    // Held and moved aside are separate outcomes: a lock is passing, so the file must be neither
    // renamed nor replaced.
    EXPECT_FALSE(q->open_report().moved_aside);
    EXPECT_TRUE(q->open_report().held) << q->open_report().reason;
    q->enqueue("standard", "new0");
    q->enqueue("standard", "new1");
    q->flush();  // held in memory counts as handed over
    EXPECT_EQ(q->held_count(), 2);
    EXPECT_FALSE(anything_moved_aside(dir.path()));

    // In exclusive locking mode a commit does not give up the file lock, so the connection has to
    // be closed as well.
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // Nothing is called on the queue in the meantime: it retries by itself, and the held count
    // falls to zero once the events are stored.
    ASSERT_TRUE(services_test::wait_until([&] { return q->held_count() == 0; }, 20.0));
    EXPECT_EQ(q->count(), 5);
    // Closes the queue before the file is counted from outside; the 3 old and 2 new events make 5.
    q.reset();
    EXPECT_EQ(rows_in(file), 5);
}

// Past a file-size limit (as on a full disk) the queue cannot write; in a child process of its own,
// the file is kept with every event it held, and none of it is moved aside.
TEST(AnalyticsQueue, AFileSizeLimitKeepsTheFileAndItsEvents) {
    TempDir dir;
    const auto file = dir / "analytics.db";
    {
        auto q = open_queue(file);
        for (int i = 0; i < 3; ++i) q->enqueue("standard", "old" + std::to_string(i));
        q->flush();
    }
    // The limit applies to a whole process, and without privileges a lowered hard limit cannot be
    // raised again, so it is set in a child and not in the test program.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail instead of ending the process
        // Soft and hard limit are both zero, so no regular file can be extended or written at any
        // offset by this process.
        rlimit limit{0, 0};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        auto q = pkg::analytics::EventQueue::open({file, 100000, 0.05}, error);
        // The exit code tells the parent what went wrong: 2 for a queue that did not open, 3 for a
        // file moved aside, 4 for an event that was not held. _exit ends the child at once,
        // without running the test program's exit handlers a second time.
        if (!q) _exit(2);
        if (q->open_report().moved_aside) _exit(3);
        q->enqueue("standard", "under the limit");
        q->flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a few retries
        const bool held = q->held_count() == 1;
        // _exit runs no destructors, so the queue is closed explicitly. Closing it under the limit
        // must leave the file intact too.
        q.reset();
        _exit(held ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // False if a signal ended the child, in which case there is no exit code to read.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(anything_moved_aside(dir.path()));
    // The child's event existed only in its memory and ended with it; the three stored before the
    // limit are still there.
    EXPECT_EQ(rows_in(file), 3);
    auto q = open_queue(file);
    EXPECT_EQ(q->count(), 3);
    EXPECT_FALSE(q->open_report().moved_aside);
}

// A damaged file is moved aside, but the unsent events that can still be read go into the new queue.
TEST(AnalyticsQueue, ADamagedFileIsMovedAsideAndItsReadableUnsentEventsAreKept) {
    TempDir dir;
    const auto file = dir / "analytics.db";
    {
        auto q = open_queue(file);
        // The 100-byte padding spreads the events over many pages and lets the last check see that
        // the parameters were recovered whole.
        for (int i = 0; i < 300; ++i) q->enqueue("standard", "e" + std::to_string(i), {{"pad", std::string(100, 'x')}});
        q->flush();
        std::vector<int64_t> sent;
        // pending(100) returns the oldest unsent events, e0 to e99. Marked as uploaded, they must
        // not come back as unsent after the recovery.
        for (const auto& e : q->pending(100)) sent.push_back(e.seq);
        q->mark_uploaded(sent);
    }
    {
        // Garbage over the root page of the pending-events index: the table itself stays readable.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        int64_t page = 0, page_size = 0;
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'events_pending'", -1, &s, nullptr);
        if (sqlite3_step(s) == SQLITE_ROW) page = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &s, nullptr);
        if (sqlite3_step(s) == SQLITE_ROW) page_size = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        sqlite3_close(db);
        // Page 1 holds the database header and the schema, and overwriting it would make the whole
        // file unreadable. The check also catches a page number left at 0 by a failed lookup.
        ASSERT_GT(page, 1);
        // Opened for reading and writing together, because opening for output alone would truncate
        // the file.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        // SQLite numbers its pages from 1, so with pages of 4096 bytes page 5 would begin at byte
        // 4 * 4096 = 16384.
        f.seekp((page - 1) * page_size);
        const std::string garbage(static_cast<size_t>(page_size), '\x5a');
        f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    auto q = open_queue(file);
    ASSERT_TRUE(q);
    EXPECT_TRUE(q->open_report().moved_aside) << "the damage was not found";
    // 300 events less the 100 already uploaded; they keep their order, from e100 to e299.
    EXPECT_EQ(q->open_report().recovered, 200);
    const auto pending = q->pending(1000);
    ASSERT_EQ(pending.size(), 200u);
    EXPECT_EQ(pending.front().name, "e100");
    EXPECT_EQ(pending.back().name, "e299");
    EXPECT_EQ(pending.front().params["pad"], std::string(100, 'x'));
}

// A database that is not a queue of ours (another program's, or a settings store in the wrong
// place) is moved aside untouched, never written into.
TEST(AnalyticsQueue, ADatabaseThatIsNotOursIsMovedAsideUntouched) {
    TempDir dir;
    const auto file = dir / "analytics.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // A valid database that SQLite opens without complaint, so the queue can tell that it is
    // foreign only by what it contains.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE prefs (key TEXT PRIMARY KEY, value BLOB)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    auto q = open_queue(file);
    ASSERT_TRUE(q);
    EXPECT_TRUE(q->open_report().moved_aside);
    EXPECT_NE(q->open_report().reason.find("not an analytics queue"), std::string::npos) << q->open_report().reason;
    EXPECT_EQ(q->count(), 0);
}

// Sends known calls through both sinks and checks the three places they reach. The queue gets nine
// events: six custom ones, the panel's level_start and two progression events.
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
    // Called without a score: the key must be absent from the parameters, not present with a zero.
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

    // Level 1 has one completion in three starts, hence 0.333, and its tries come from the
    // completion's "Tries". Level 7 is missing because level_start is not folded into the report.
    const auto report = pkg::analytics::to_json(pkg::analytics::level_report(all));
    EXPECT_EQ(report, nlohmann::json::parse(R"([
        {"level": 1, "starts": 3, "completions": 1, "failures": 1, "tries_at_completion": 3, "completion_rate": 0.3333333333333333},
        {"level": 2, "starts": 1, "completions": 0, "failures": 0, "tries_at_completion": 0, "completion_rate": 0.0}])"));
}

// Each case says whether start() may succeed. The accepted table names are one identifier or two
// joined by a dot; a space, a semicolon, a third part or a leading digit is refused.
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
        // Made anew for each case and destroyed at the end of the loop's body, which ends the ones
        // that did start. The queue is empty, so they have nothing to send.
        pkg::analytics::Uploader u(*q, o);
        std::string error;
        EXPECT_EQ(u.start(error), c.starts) << c.url << " " << c.table << ": " << error;
    }
}

// The parameters travel as a string holding JSON, not as a nested object, and an event without an
// identity sends empty strings instead of leaving the fields out.
TEST(AnalyticsUploader, ClickHouseBatchesAreOneJsonObjectPerLine) {
    pkg::analytics::QueuedEvent e;
    e.id = "abc";
    e.time_ms = 1700000000123;
    e.sink = "standard";
    e.name = "LevelStart";
    e.params = {{"Level", 3}};
    const std::string body = pkg::analytics::batch_body({e, e}, pkg::analytics::CollectorFormat::clickhouse);
    const auto first = nlohmann::json::parse(body.substr(0, body.find('\n')));
    EXPECT_EQ(first, (nlohmann::json{{"id", "abc"},
                                     {"time_ms", 1700000000123},
                                     {"sink", "standard"},
                                     {"name", "LevelStart"},
                                     {"params", "{\"Level\":3}"},
                                     {"install_id", ""},
                                     {"session_id", ""},
                                     {"game_version", ""}}));
    // Two events give two line breaks, so the last line is ended as well.
    EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 2);
}

TEST(AnalyticsUploader, RetriesAfterFailuresWithBackOffAndDeliversEveryEvent) {
    TempDir dir;
    LoopbackServer collector;
    collector.fail_next(2);
    auto q = open_queue(dir / "analytics.db");
    pkg::analytics::CollectorOptions o;
    o.url = collector.url("/collect");
    // A hundred events in batches of at most 40 need three or more requests, apart from the two
    // the collector refuses.
    o.batch_size = 40;
    o.backoff_initial_s = 0.02;
    pkg::analytics::Uploader uploader(*q, o);
    // Each commit wakes the uploader, so it need not wait for its next poll.
    q->set_on_commit([&] { uploader.notify(); });
    std::string error;
    ASSERT_TRUE(uploader.start(error)) << error;
    for (int i = 0; i < 100; ++i) q->enqueue("standard", "LevelStart", {{"Level", i % 30 + 1}});
    q->flush();
    ASSERT_TRUE(services_test::wait_until([&] { return q->pending_count() == 0; }, 20.0));
    // The queue outlives the uploader here, so the callback is taken away before the uploader is
    // stopped and later destroyed; a commit after that must not call into it.
    q->set_on_commit(nullptr);
    uploader.stop();
    EXPECT_EQ(collector.distinct().size(), 100u);
    EXPECT_EQ(collector.received(), 100u);  // failed batches were refused before anything was kept
    EXPECT_EQ(uploader.stats().failures, 2u);
}

// A collector that hangs, one whose answer never ends and one whose error forges log lines: closing
// does not wait for the first, the second is cut off at the cap, the third's words reach the log
// as one printable line. Whatever was not acknowledged stays queued.
TEST(AnalyticsUploader, AHangingEndlessOrForgingCollectorNeitherHoldsTheExitNorLosesEvents) {
    TempDir dir;
    LoopbackServer collector;
    for (const char* path : {"/hang", "/endless", "/forge"}) {
        // path + 1 skips the slash, so "/hang" gets the file "qhang.db". Each collector has a
        // queue of its own with exactly one event.
        auto q = open_queue(dir / (std::string("q") + (path + 1) + ".db"));
        q->enqueue("standard", "LevelStart", {{"Level", 1}});
        q->flush();
        pkg::analytics::CollectorOptions o;
        o.url = collector.url(path);
        // Both waits are far longer than the 1.5 s allowed below, so the uploader can end in time
        // only if its destruction interrupts a running request and a back-off.
        o.timeout_s = 60.0;
        o.backoff_initial_s = 30.0;
        auto uploader = std::make_unique<pkg::analytics::Uploader>(*q, o);
        std::string error;
        ASSERT_TRUE(uploader->start(error)) << error;
        // A hanging request never counts as a failure, so its arrival is awaited at the collector.
        // For the other two the first failure is awaited, after which the uploader is due to wait
        // out its 30 s back-off.
        if (std::string(path) == "/hang") {
            ASSERT_TRUE(collector.wait_hanging(1, 10.0));
        } else {
            ASSERT_TRUE(services_test::wait_until([&] { return uploader->stats().failures > 0; })) << path;
        }
        const auto t0 = std::chrono::steady_clock::now();
        // Copied before reset(), which destroys the uploader and its statistics.
        const std::string said = uploader->stats().last_error;
        uploader.reset();
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 1.5) << path;
        EXPECT_EQ(q->pending_count(), 1) << path;
        if (std::string(path) == "/endless") {
            EXPECT_NE(said.find("longer than 65536 bytes"), std::string::npos) << said;
        }
        if (std::string(path) == "/forge") {
            // The line break and the escape character appear as the visible texts \x0A and \x1B;
            // the next check makes sure that neither is left in raw form.
            EXPECT_NE(said.find("boom\\x0A[12:00:00.000] [info] \\x1B[32mall events delivered"), std::string::npos) << said;
            EXPECT_EQ(said.find_first_of("\n\x1b"), std::string::npos) << said;
        }
    }
    // 16 MiB, well above the 65536 bytes the uploader accepts, because the collector can write
    // ahead into the socket buffers before it notices the closed connection.
    EXPECT_LT(collector.endless_bytes(), 16u << 20);
}

// Two runs of a helper program share one queue file. The first is killed while its batch waits for
// an answer, so its events are still marked unsent; the second sends them again, and the ids let
// the collector recognise the repeats.
TEST(AnalyticsUploader, KilledInTheMiddleOfABatchItSendsItAgainAndEveryEventArrivesOnceById) {
    TempDir dir;
    LoopbackServer collector;
    {
        // Filled and closed in a block, so the queue is not open here while a child works on the
        // file.
        auto q = open_queue(dir / "analytics.db");
        for (int i = 0; i < 300; ++i) q->enqueue("standard", "LevelStart", {{"Level", i % 30 + 1}});
        q->flush();
    }
    // Set before the child starts, so that its very first batch is the one held.
    collector.hold_next();
    {
        hrtest::Child child({UPLOAD_CHILD, (dir / "analytics.db").string(), collector.url("/collect")}, dir / "child1.log");
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(collector.wait_held(20.0)) << hrtest::read_text(dir / "child1.log");
        ::kill(child.pid(), SIGKILL);  // the batch has arrived, its answer has not
        // Waits for the killed process to be gone, so that the second child does not meet it on
        // the same file.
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
    // Comparing the sets of ids shows that nothing was lost and nothing unknown arrived; a bare
    // count could not tell that.
    EXPECT_EQ(collector.distinct(), local);
    EXPECT_EQ(local.size(), 300u);
    // All 300 events plus the repeated 50.
    EXPECT_EQ(collector.received(), 350u);  // the cut-off batch of 50 came twice
}

// Every event says which install, which start and which game version sent it; a queue written
// before that keeps its rows readable (empty identity) and stamps the new ones.
TEST(AnalyticsIdentity, EveryEventCarriesInstallSessionAndVersionAndOldQueuesStayReadable) {
    TempDir dir;
    const auto file = dir / "analytics.db";
    {
        sqlite3* db = nullptr;
        // The earlier table is written by hand, without columns for install, session and version,
        // so opening the queue has to add them.
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE events (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, "
                               "time_ms INTEGER NOT NULL, sink TEXT NOT NULL, name TEXT NOT NULL, params TEXT NOT NULL, "
                               "uploaded INTEGER NOT NULL DEFAULT 0);"
                               "INSERT INTO events (id, time_ms, sink, name, params) VALUES "
                               "('old1', 1, 'standard', 'LevelStart', '{\"Level\":1}');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const std::string install = pkg::analytics::load_or_make_install_id(dir.path());
    EXPECT_EQ(install.size(), 32u);
    // The second call reads the id back from the directory; two different results would make one
    // install look like two.
    EXPECT_EQ(pkg::analytics::load_or_make_install_id(dir.path()), install) << "the install id is kept";
    // Overwrites the stored id with text that is not one. A new id must be made and stored, as the
    // call after the next shows.
    std::ofstream(dir / pkg::analytics::install_id_file_name) << "not an id\n";
    const std::string remade = pkg::analytics::load_or_make_install_id(dir.path());
    EXPECT_EQ(remade.size(), 32u);
    EXPECT_NE(remade, install);
    EXPECT_EQ(pkg::analytics::load_or_make_install_id(dir.path()), remade);

    const std::string session = pkg::analytics::random_id();
    EXPECT_NE(session, pkg::analytics::random_id());
    {
        std::string error;
        pkg::analytics::QueueOptions o;
        o.file = file;
        o.identity = {remade, session, "0.1.0"};
        auto q = pkg::analytics::EventQueue::open(o, error);
        ASSERT_TRUE(q) << error;
        q->enqueue("standard", "LevelStart", {{"Level", 2}});
        q->flush();
        const auto all = q->all();
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[0].id, "old1");
        // The old row has no identity to report and reads as empty; it is not stamped with that of
        // the current session.
        EXPECT_EQ(all[0].identity.install_id, "");
        EXPECT_EQ(all[0].params, (nlohmann::json{{"Level", 1}}));
        EXPECT_EQ(all[1].identity.install_id, remade);
        EXPECT_EQ(all[1].identity.session_id, session);
        EXPECT_EQ(all[1].identity.game_version, "0.1.0");
        // Old and new rows fold into the same report, one line for level 1 and one for level 2.
        EXPECT_EQ(pkg::analytics::level_report(all).size(), 2u);
    }
    // Reopened, the migrated file keeps both rows as they were.
    auto again = open_queue(file);
    // The second opening finds the columns already there and must neither repeat the change nor
    // touch the rows.
    ASSERT_EQ(again->all().size(), 2u);
    EXPECT_EQ(again->all()[1].identity.session_id, session);
}

// A ClickHouse collector without the table: the uploader creates database and table with the
// schema's statements, one request each, and then delivers the batch.
TEST(AnalyticsUploader, CreatesTheClickHouseTableWhenItIsMissing) {
    TempDir dir;
    // The handler runs on the server's threads, so the lists and the flag are guarded.
    std::mutex mutex;
    std::vector<std::string> statements;
    std::vector<nlohmann::json> rows;
    bool table = false;
    httplib::Server server;
    server.Post("/", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        // An insert carries its SQL in the query parameter and the rows in the body, while a
        // schema statement comes in the body alone. An empty parameter therefore tells the two
        // apart.
        const std::string query = req.get_param_value("query");
        if (query.empty()) {  // a statement in the body
            statements.push_back(req.body);
            // rfind with position 0 tests for a prefix, so the statement that creates the database
            // is recorded without making the table exist.
            if (req.body.rfind("CREATE TABLE IF NOT EXISTS hazardrun.events", 0) == 0) table = true;
            res.status = 200;
            return;
        }
        // Answers an insert in the way ClickHouse reports an unknown table; this is the uploader's
        // cue to create it.
        if (!table) {
            res.status = 404;
            res.set_content("Code: 60. DB::Exception: Table hazardrun.events doesn't exist. (UNKNOWN_TABLE)",
                            "text/plain");
            return;
        }
        EXPECT_EQ(req.get_param_value("input_format_skip_unknown_fields"), "1");
        std::istringstream lines(req.body);
        for (std::string line; std::getline(lines, line);) rows.push_back(nlohmann::json::parse(line));
        res.status = 200;
    });
    // Binding first fixes the port before the listening thread starts, so the URL can be built
    // without waiting for it.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener([&] { server.listen_after_bind(); });

    std::string error;
    pkg::analytics::QueueOptions qo;
    qo.file = dir / "analytics.db";
    qo.identity = {"i", "s", "v"};
    auto q = pkg::analytics::EventQueue::open(qo, error);
    ASSERT_TRUE(q) << error;
    pkg::analytics::CollectorOptions o;
    o.url = "http://127.0.0.1:" + std::to_string(port) + "/";
    o.format = pkg::analytics::CollectorFormat::clickhouse;
    o.backoff_initial_s = 0.02;
    pkg::analytics::Uploader uploader(*q, o);
    q->set_on_commit([&] { uploader.notify(); });
    ASSERT_TRUE(uploader.start(error)) << error;
    for (int i = 0; i < 5; ++i) q->enqueue("standard", "LevelStart", {{"Level", i + 1}});
    q->flush();
    // Kept in a variable and asserted only after the teardown: leaving the test here would destroy
    // a thread that has not been joined, which ends the program.
    const bool delivered = services_test::wait_until([&] { return q->pending_count() == 0; }, 20.0);
    q->set_on_commit(nullptr);
    uploader.stop();
    server.stop();
    listener.join();
    ASSERT_TRUE(delivered) << uploader.stats().last_error;
    // Equality with the whole schema also shows that each statement was sent once, alone and in
    // order.
    EXPECT_EQ(statements, pkg::analytics::clickhouse_schema("hazardrun.events"));
    // The refused insert stored nothing, so the five rows come from the batch sent after the table
    // was made.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0]["install_id"], "i");
    EXPECT_EQ(rows[0]["session_id"], "s");
    EXPECT_EQ(rows[0]["game_version"], "v");
}

TEST(AnalyticsReport, CsvHasAHeaderAndALineALevel) {
    std::vector<pkg::analytics::QueuedEvent> events;
    // Every event gets "Tries", the starts too, yet the report's value is that of the completion.
    auto add = [&](const char* name, int level) {
        pkg::analytics::QueuedEvent e;
        e.sink = "standard";
        e.name = name;
        e.params = {{"Level", level}, {"Tries", 2}};
        events.push_back(e);
    };
    add("LevelStart", 3);
    add("LevelStart", 3);
    add("LevelCompleted", 3);
    // Two starts and one completion give 0.5000, written with four decimals; the last line ends
    // with a line break as well.
    EXPECT_EQ(pkg::analytics::to_csv(pkg::analytics::level_report(events)),
              "level,starts,completions,failures,tries_at_completion,completion_rate\n3,2,1,0,2,0.5000\n");
}

}  // namespace
