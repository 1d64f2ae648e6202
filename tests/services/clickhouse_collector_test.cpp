// ClickHouse as the analytics collector: a real clickhouse-server on loopback (a private config, a
// temporary data folder, free ports) gets the table of docs/analytics_schema.sql; the uploader, in
// a child process, sends thirty levels' worth of events, is killed once in the middle of a batch
// and started again; ClickHouse then holds every id of the local queue, each counted once.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <httplib.h>

#include "packages/analytics/event_queue.h"
#include "packages/analytics/sinks.h"
#include "packages/service_support/http_client.h"
#include "tests/services/service_test_support.h"
#include "tests/support/child_process.h"

namespace {

// Checks delivery across a crash by comparing two sets of ids: those in the local queue file and
// those ClickHouse returns. One helper class runs the server on a private folder and queries it
// over HTTP; another is an HTTP relay that stops an answer on its way back to the uploader. The
// test fills and closes the queue, arms the relay, kills the first child while its answer is held,
// then releases the relay and lets a second child finish the same file. That order matters: the
// relay must be armed before the first child starts and released before the second one does.
// Without an installed or starting server the test is skipped, not failed.
constexpr const char* k_server = "/usr/sbin/clickhouse-server";

// Binds to port 0, which the zeroed address already holds, so the kernel picks an unused port,
// then reads the choice back with getsockname. The socket is closed again so that the server can
// bind the port itself. Returns 0 when either call fails.
int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

class ClickHouse {
public:
    explicit ClickHouse(const std::filesystem::path& dir) : dir_(dir), http_port_(free_port()), tcp_port_(free_port()) {
        for (const char* d : {"data", "tmp", "user_files"}) std::filesystem::create_directories(dir / d);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the server started below reads it.
        std::ofstream(dir / "config.xml") << "<?xml version=\"1.0\"?>\n<yandex>\n"
            << "  <logger><level>warning</level><console>1</console></logger>\n"
            << "  <http_port>" << http_port_ << "</http_port>\n  <tcp_port>" << tcp_port_ << "</tcp_port>\n"
            << "  <listen_host>127.0.0.1</listen_host>\n"
            << "  <path>" << (dir / "data").string() << "/</path>\n  <tmp_path>" << (dir / "tmp").string() << "/</tmp_path>\n"
            << "  <user_files_path>" << (dir / "user_files").string() << "/</user_files_path>\n"
            << "  <users_config>/etc/clickhouse-server/users.xml</users_config>\n"
            << "  <default_profile>default</default_profile><default_database>default</default_database>\n"
            << "  <mark_cache_size>5368709</mark_cache_size>\n</yandex>\n";
        server_ = std::make_unique<hrtest::Child>(
            std::vector<std::string>{k_server, "--config-file=" + (dir / "config.xml").string()}, dir / "server.log");
        // Polls for up to 40 s, since the process exists well before it answers. A refused
        // connection makes query() return an empty string, which simply counts as not ready yet;
        // the newline is part of ClickHouse's text output.
        ready_ = server_->started() &&
                 services_test::wait_until([&] { return query("SELECT 1") == "1\n"; }, 40.0);
    }
    // Asks for an orderly shutdown and waits for it, so that the server has stopped writing before
    // the caller's temporary folder is removed.
    ~ClickHouse() {
        if (server_ && server_->started()) {
            ::kill(server_->pid(), SIGTERM);
            server_->wait(std::chrono::seconds(20));
        }
    }
    bool ready() const { return ready_; }
    std::string log() const { return hrtest::read_text(dir_ / "server.log"); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(http_port_) + "/"; }
    // The body of the answer; empty when the server did not answer 2xx.
    std::string query(const std::string& sql) const {
        pkg::service_support::HttpRequest r;
        r.method = "POST";
        r.url = url();
        r.body = sql;
        r.timeout_s = 5.0;
        const auto res = pkg::service_support::http_request(r);
        // A statement that succeeds without output, such as CREATE TABLE, also gives an empty
        // string, so callers need a further query to tell it from a failure.
        return res.ok() ? res.body : std::string();
    }

private:
    std::filesystem::path dir_;
    int http_port_, tcp_port_;
    std::unique_ptr<hrtest::Child> server_;
    bool ready_ = false;
};

// Between the uploader and ClickHouse: passes each batch on, and can hold back ClickHouse's answer
// to one of them, so the uploader is killed after its batch was stored but before it heard so.
class HoldingProxy {
public:
    // The handler is registered and the port bound before the listening thread starts, so url() is
    // valid as soon as the constructor returns.
    explicit HoldingProxy(std::string target) : target_(std::move(target)) {
        server_.Post("/", [this](const httplib::Request& req, httplib::Response& res) {
            pkg::service_support::HttpRequest fwd;
            fwd.method = "POST";
            // get_param_value returns the decoded text, so the query has to be encoded again. It
            // is the only parameter passed on.
            fwd.url = target_ + "?query=" + pkg::service_support::url_encode(req.get_param_value("query"));
            fwd.body = req.body;
            const auto answer = pkg::service_support::http_request(fwd);
            // Locked only after the forwarded request has finished, so hold() and release() never
            // wait for ClickHouse.
            std::unique_lock lock(mutex_);
            // Only a successful answer is held. When held_ turns true the batch is therefore
            // already stored, which is the moment the test needs for its kill.
            if (hold_ && answer.ok()) {
                held_ = true;
                cv_.notify_all();
                // Waiting gives up the mutex, so wait_held() and release() can take it while this
                // answer is blocked.
                cv_.wait(lock, [&] { return !hold_; });
            }
            // A status of zero becomes 502, so the uploader sees a failed batch instead of an
            // invalid status.
            res.status = static_cast<int>(answer.status ? answer.status : 502);
            res.body = answer.body;
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    // Release comes first: a handler still blocked on the condition would keep the server thread
    // from ending, and the join would hang.
    ~HoldingProxy() {
        release();
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    void hold() {
        std::lock_guard lock(mutex_);
        hold_ = true;
    }
    // Returns false if no answer was held in time. held_ is never reset, so it stays true after a
    // release.
    bool wait_held(double seconds) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return held_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        hold_ = false;
        cv_.notify_all();
    }

private:
    std::string target_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool hold_ = false, held_ = false;
};

TEST(ClickHouseCollector, EveryQueuedEventArrivesOnceByIdAlthoughTheUploaderIsKilledMidBatch) {
    if (!std::filesystem::exists(k_server)) GTEST_SKIP() << "clickhouse-server is not installed (scripts/deps installs it)";
    services_test::TempDir dir;
    ClickHouse ch(dir / "clickhouse");
    if (!ch.ready()) GTEST_SKIP() << "clickhouse-server did not start on loopback:\n" << ch.log();

    std::ifstream schema_file(std::filesystem::path(HR_SOURCE_DIR) / "docs/analytics_schema.sql");
    std::stringstream schema;
    schema << schema_file.rdbuf();
    // The file holds two statements; ClickHouse's HTTP interface takes one per request.
    std::string sql;
    // Whole-line comments are dropped before the split, so a semicolon inside one cannot cut a
    // statement in two.
    for (std::string line; std::getline(schema, line);)
        if (line.rfind("--", 0) != 0) sql += line + "\n";
    for (size_t start = 0, end; (end = sql.find(';', start)) != std::string::npos; start = end + 1) {
        const std::string statement = sql.substr(start, end - start);
        if (statement.find_first_not_of(" \n") == std::string::npos) continue;
        ch.query(statement);
    }
    // The results of the schema statements are ignored above; this is where a failed one shows.
    ASSERT_EQ(ch.query("EXISTS TABLE hazardrun.events"), "1\n");

    // Thirty levels played: starts, a failure on every third, completions with their tries.
    const auto queue_file = dir / "analytics.db";
    std::set<std::string> local;
    {
        // The inner scope destroys the queue object before a child process opens the same file.
        std::string error;
        auto q = pkg::analytics::EventQueue::open({queue_file}, error);
        ASSERT_TRUE(q) << error;
        pkg::analytics::StandardEvents standard(*q, nullptr);
        pkg::analytics::Progression progression(*q, nullptr);
        progression.initialize();
        for (int n = 1; n <= 30; ++n) {
            // Every third level takes two tries. A level with one try gives 2 start events and 2
            // completions, 4 in all; one with two tries gives 4 starts, 1 failure and 2
            // completions, 7 in all. Twenty levels of 4 and ten of 7 make the 150 expected below,
            // which as the size of a set also shows that no id repeats.
            const int tries = n % 3 == 0 ? 2 : 1;
            for (int t = 1; t <= tries; ++t) {
                standard.custom_event("LevelStart", {{"Level", n}});
                progression.add_progression_event(pkg::analytics::ProgressionStatus::start, "Game", n);
                if (t < tries) standard.custom_event("LevelFailed", {{"Level", n}});
            }
            standard.custom_event("LevelCompleted", {{"Level", n}, {"Tries", tries}});
            progression.add_progression_event(pkg::analytics::ProgressionStatus::complete, std::to_string(n));
        }
        q->flush();
        for (const auto& e : q->all()) local.insert(e.id);
    }
    ASSERT_EQ(local.size(), 150u);

    HoldingProxy proxy(ch.url());
    proxy.hold();
    const std::vector<std::string> args{UPLOAD_CHILD, queue_file.string(), proxy.url(), "clickhouse", "hazardrun.events"};
    {
        hrtest::Child child(args, dir / "child1.log");
        // From here ClickHouse has accepted a batch while the child is still waiting to hear so;
        // killing it now leaves that batch unconfirmed in the queue file.
        ASSERT_TRUE(proxy.wait_held(30.0)) << hrtest::read_text(dir / "child1.log");
        ::kill(child.pid(), SIGKILL);
        child.wait(std::chrono::seconds(10));
    }
    proxy.release();
    {
        hrtest::Child child(args, dir / "child2.log");
        // The child exits with 0 only once nothing is pending, so a clean exit means that the
        // whole queue was confirmed.
        ASSERT_TRUE(child.wait(std::chrono::seconds(60)));
        EXPECT_TRUE(child.exited_cleanly()) << child.describe_exit() << hrtest::read_text(dir / "child2.log");
    }

    // Counts distinct ids because the batch sent twice may still be present as duplicate rows.
    const std::string distinct = ch.query("SELECT count(DISTINCT id) FROM hazardrun.events");
    EXPECT_EQ(distinct, std::to_string(local.size()) + "\n");
    std::set<std::string> remote;
    std::stringstream ids(ch.query("SELECT DISTINCT id FROM hazardrun.events"));
    for (std::string id; std::getline(ids, id);) remote.insert(id);
    // Equal sets rule out both a lost event and a foreign id, which equal counts alone would not.
    EXPECT_EQ(remote, local);
    // The killed batch was stored and then sent again (merges may already have folded it).
    EXPECT_GE(std::stoul("0" + ch.query("SELECT count() FROM hazardrun.events")), local.size());
}

}  // namespace
