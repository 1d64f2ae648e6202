// The remote settings service against a loopback server and files: fetched, cached and served after
// an offline restart; a bad document changes nothing; typed getters; fetches at an interval.
#include <fstream>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "packages/remote_settings/remote_settings.h"
#include "tests/services/service_test_support.h"

namespace {

using services_test::LoopbackServer;
using services_test::TempDir;

struct Update {
    bool from_server, changed;
    int response;
    std::thread::id thread;
};

void write(const std::filesystem::path& p, const std::string& text) {
    std::ofstream f(p);
    f << text;
}

struct Fixture {
    TempDir dir;
    engine::MainThreadQueue main;
    std::vector<Update> updates;

    std::unique_ptr<pkg::remote_settings::Service> start(const std::string& source, double interval_s = 0.0) {
        write(dir / "defaults.json", R"({"FailAds": "A", "FailAdsOnOff": true, "Lives": 3, "Speed": 1.5})");
        pkg::remote_settings::Options o;
        o.source = source;
        o.defaults_file = dir / "defaults.json";
        o.cache_file = dir / pkg::remote_settings::cache_file_name;
        o.interval_s = interval_s;
        o.timeout_s = 2.0;
        auto s = std::make_unique<pkg::remote_settings::Service>(o, main);
        s->subscribe_update_completed(
            [this](bool f, bool c, int r) { updates.push_back({f, c, r, std::this_thread::get_id()}); });
        s->start();
        return s;
    }
    bool wait_updates(size_t n) {
        return services_test::drain_until(main, [&] { return updates.size() >= n; });
    }
};

TEST(RemoteSettings, AFetchedDocumentIsCachedAndServedAgainAfterAnOfflineRestart) {
    Fixture fx;
    std::string url;
    {
        LoopbackServer server;
        server.set_document(R"({"FailAds": "U", "NewKey": "hello"})");
        url = server.url("/doc");
        auto s = fx.start(url);
        EXPECT_EQ(s->get_string("FailAds"), "A");  // the defaults until the fetch lands
        ASSERT_TRUE(fx.wait_updates(1));
        EXPECT_TRUE(fx.updates[0].from_server);
        EXPECT_TRUE(fx.updates[0].changed);
        EXPECT_EQ(fx.updates[0].response, 200);
        EXPECT_EQ(fx.updates[0].thread, std::this_thread::get_id());  // delivered on the main thread
        EXPECT_EQ(s->get_string("FailAds"), "U");
        EXPECT_EQ(s->get_int("Lives", 0), 3);  // defaults not in the document stay
    }
    // The server is gone: the next start serves the cached values at once, and the failed fetch
    // completes an update that changes nothing.
    auto s = fx.start(url);
    EXPECT_EQ(s->get_string("FailAds"), "U");
    EXPECT_EQ(s->get_string("NewKey"), "hello");
    ASSERT_TRUE(fx.wait_updates(2));
    EXPECT_FALSE(fx.updates[1].from_server);
    EXPECT_FALSE(fx.updates[1].changed);
    EXPECT_EQ(fx.updates[1].response, 0);
    EXPECT_EQ(s->get_string("FailAds"), "U");
}

TEST(RemoteSettings, AMalformedOrWronglyTypedDocumentLeavesTheValuesItHeld) {
    const char* bad[] = {
        "not json at all",
        "[1, 2, 3]",
        R"({"FailAdsOnOff": "yes"})",  // a bool key given a string
        R"({"Lives": 2.5})",           // an int key given a fraction
        R"({"FailAds": "U", "Nested": {"a": 1}})",
        R"({"FailAds": "U", "Nothing": null})",
    };
    Fixture fx;
    LoopbackServer server;
    server.set_document(R"({"FailAds": "UA"})");
    auto s = fx.start(server.url("/doc"));
    ASSERT_TRUE(fx.wait_updates(1));
    size_t n = 1;
    for (const char* doc : bad) {
        server.set_document(doc);
        s->fetch_now();
        ASSERT_TRUE(fx.wait_updates(++n)) << doc;
        EXPECT_FALSE(fx.updates.back().from_server) << doc;
        EXPECT_FALSE(fx.updates.back().changed) << doc;
        EXPECT_EQ(s->get_string("FailAds"), "UA") << doc;
        EXPECT_TRUE(s->get_bool("FailAdsOnOff", false)) << doc;
    }
    std::ifstream cache(fx.dir / pkg::remote_settings::cache_file_name);
    EXPECT_EQ(nlohmann::json::parse(cache), (nlohmann::json{{"FailAds", "UA"}}));  // the last good document
}

// A source that never ends, a folder and a pipe: each attempt still ends in its update-completed
// event (not from the server), and the last good document stays.
TEST(RemoteSettings, AnEndlessDocumentOrAFileThatIsNotOneKeepsTheLastGoodValues) {
    Fixture fx;
    LoopbackServer server;
    server.set_document(R"({"FailAds": "UA"})");
    auto good = fx.start(server.url("/doc"));
    ASSERT_TRUE(fx.wait_updates(1));
    good.reset();
    ASSERT_EQ(::mkfifo((fx.dir / "pipe").c_str(), 0600), 0);
    const std::string sources[] = {server.url("/endless"), fx.dir.path().string(), (fx.dir / "pipe").string()};
    size_t n = 1;
    for (const std::string& source : sources) {
        auto s = fx.start(source);
        ASSERT_TRUE(fx.wait_updates(++n)) << source;
        EXPECT_FALSE(fx.updates.back().from_server) << source;
        EXPECT_EQ(s->get_string("FailAds"), "UA") << source;  // served from the cache
    }
    std::ifstream cache(fx.dir / pkg::remote_settings::cache_file_name);
    EXPECT_EQ(nlohmann::json::parse(cache), (nlohmann::json{{"FailAds", "UA"}}));
}

// Closing the service cuts a fetch in flight short instead of waiting for the time-out.
TEST(RemoteSettings, ClosingDoesNotWaitForASourceThatHangs) {
    Fixture fx;
    LoopbackServer server;
    auto s = fx.start(server.url("/hang"));
    ASSERT_TRUE(server.wait_hanging(1, 10.0));
    const auto t0 = std::chrono::steady_clock::now();
    s.reset();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 1.5);
}

TEST(RemoteSettings, TypedGettersFallBackToTheCallersDefault) {
    Fixture fx;
    auto s = fx.start("");  // nothing configured: the embedded defaults
    ASSERT_TRUE(fx.wait_updates(1));
    EXPECT_FALSE(fx.updates[0].from_server);
    EXPECT_EQ(s->get_bool("FailAdsOnOff", false), true);
    EXPECT_EQ(s->get_bool("FailAds", false), false);      // a string asked for as a bool
    EXPECT_EQ(s->get_int("Speed", 7), 7);                 // a float asked for as an int
    EXPECT_FLOAT_EQ(s->get_float("Lives", 0.0f), 3.0f);   // an int reads as a float
    EXPECT_EQ(s->get_string("Missing", "dflt"), "dflt");
    EXPECT_EQ(s->get_string("Missing"), "");
    EXPECT_EQ(s->get_string("Lives", "x"), "x");
}

TEST(RemoteSettings, AFileSourceIsFetchedAgainAtTheInterval) {
    Fixture fx;
    write(fx.dir / "remote.json", R"({"Lives": 5})");
    auto s = fx.start((fx.dir / "remote.json").string(), 0.05);
    ASSERT_TRUE(fx.wait_updates(1));
    EXPECT_EQ(s->get_int("Lives", 0), 5);
    write(fx.dir / "remote.json", R"({"Lives": 9})");
    ASSERT_TRUE(services_test::drain_until(fx.main, [&] { return s->get_int("Lives", 0) == 9; }));
    EXPECT_TRUE(fx.updates.back().changed);
}

}  // namespace
