// Shared helpers: the worker's ordering, document sources, and inventory errors that name the field.
#include <atomic>
#include <fstream>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "engine/core/outside_input.h"
#include "packages/service_support/ad_inventory.h"
#include "packages/service_support/http_client.h"
#include "packages/service_support/source_fetch.h"
#include "packages/service_support/worker.h"
#include "tests/services/service_test_support.h"

namespace {

TEST(Worker, RunsTasksByDueTimeThenByPostingOrder) {
    pkg::service_support::Worker worker("test");
    std::mutex m;
    std::vector<int> order;
    auto add = [&](int i) {
        return [&, i] {
            std::lock_guard lock(m);
            order.push_back(i);
        };
    };
    worker.post_after(0.05, add(3));
    worker.post(add(1));
    worker.post(add(2));
    ASSERT_TRUE(services_test::wait_until([&] {
        std::lock_guard lock(m);
        return order.size() == 3;
    }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(Sources, AUrlAFileAndWhatIsRefused) {
    services_test::TempDir dir;
    services_test::LoopbackServer server;
    server.set_document(R"({"a": 1})");
    std::ofstream(dir / "doc.json") << "{}";
    struct Case {
        std::string source;
        bool ok;
        int code;
    } cases[] = {
        {server.url("/doc"), true, 200},
        {server.url("/missing"), false, 404},
        {(dir / "doc.json").string(), true, 200},
        {"file://" + (dir / "doc.json").string(), true, 200},
        {(dir / "nothing.json").string(), false, 404},
        {"ftp://127.0.0.1/doc", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        const auto r = pkg::service_support::fetch_source(c.source, 2.0);
        EXPECT_EQ(r.ok, c.ok) << c.source << ": " << r.error;
        EXPECT_EQ(r.response_code, c.code) << c.source;
    }
}

TEST(Sources, ASlowServerRunsIntoTheTimeOut) {
    services_test::LoopbackServer server;
    const auto t0 = std::chrono::steady_clock::now();
    const auto r = pkg::service_support::fetch_source(server.url("/slow"), 0.2);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.response_code, 0);
    EXPECT_LT(took, 1.5);
}

// Every outside file goes through the same check: anything but a regular file, or one past the
// cap, is refused at once (a pipe with no writer, or /dev/zero, would otherwise never end) with
// an error that names it. An http answer that never ends is cut off at the cap.
TEST(Sources, AFolderAPipeADeviceOrAnEndlessDocumentIsRefusedNamingTheSource) {
    services_test::TempDir dir;
    services_test::LoopbackServer server;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    std::ofstream(dir / "big.json") << std::string(engine::k_max_outside_file_bytes + 1, ' ');
    std::ofstream(dir / "full.json") << std::string(engine::k_max_outside_file_bytes - 2, ' ') << "{}";
    struct Case {
        std::string source;
        bool ok;
        std::string said;
    } cases[] = {
        {(dir / "folder").string(), false, "it is a folder, not a file"},
        {(dir / "pipe").string(), false, "it is a pipe, not a file"},
        {"/dev/zero", false, "it is a device, not a file"},
        {(dir / "big.json").string(), false, "larger than 1048576 bytes"},
        {(dir / "full.json").string(), true, ""},
        {server.url("/endless"), false, "longer than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        const auto r = pkg::service_support::fetch_source(c.source, 10.0);
        EXPECT_EQ(r.ok, c.ok) << c.source << ": " << r.error;
        if (c.ok) continue;
        EXPECT_NE(r.error.find(c.said), std::string::npos) << r.error;
        if (!pkg::service_support::is_http_url(c.source)) {
            EXPECT_NE(r.error.find(c.source), std::string::npos) << r.error;
        }
        EXPECT_LE(r.body.size(), engine::k_max_outside_file_bytes);
    }
    // The transfer stopped near the cap: the server did not go on streaming into the void.
    EXPECT_LT(server.endless_bytes(), 16u << 20);
}

TEST(Http, ACancelledTransferEndsAtOnceWhateverTheServerDoes) {
    services_test::LoopbackServer server;
    for (const char* method : {"GET", "POST"}) {
        std::atomic<bool> cancel{false};
        const int before = server.hanging();
        std::thread closer([&] {
            server.wait_hanging(before + 1, 10.0);
            cancel = true;
        });
        pkg::service_support::HttpRequest request;
        request.method = method;
        request.url = server.url("/hang");
        request.timeout_s = 60.0;
        request.cancel = &cancel;
        const auto t0 = std::chrono::steady_clock::now();
        const auto r = pkg::service_support::http_request(request);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        closer.join();
        EXPECT_TRUE(r.cancelled) << method;
        EXPECT_FALSE(r.ok()) << method;
        EXPECT_LT(took, 10.0) << method << ": the transfer waited for the server";
    }
}

TEST(OutsideText, ControlCharactersAreEscapedAndLongTextIsCut) {
    const struct {
        std::string in;
        size_t max;
        std::string out;
    } cases[] = {
        {"plain words", 200, "plain words"},
        {"boom\n[12:00:00.000] [info] forged", 200, "boom\\x0A[12:00:00.000] [info] forged"},
        {"\x1b[31mred\x1b[0m", 200, "\\x1B[31mred\\x1B[0m"},
        {"tab\tback\\slash\x7f", 200, "tab\\x09back\\x5Cslash\\x7F"},
        {"caf\xc3\xa9 \xe2\x82\xac", 200, "caf\xc3\xa9 \xe2\x82\xac"},   // UTF-8 stays
        {"bad \xff\xc3", 200, "bad \\xFF\\xC3"},                            // not UTF-8
        {"c1 \xc2\x9b", 200, "c1 \\xC2\\x9B"},                               // U+009B, a control
        {"0123456789", 4, "0123... (6 more bytes)"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::printable(c.in, c.max), c.out) << c.in;
}

TEST(AdInventory, ShippedFileLoadsAndErrorsNameTheField) {
    pkg::service_support::AdInventory inv;
    std::string error;
    ASSERT_TRUE(pkg::service_support::AdInventory::load(std::filesystem::path(HR_CONTENT_DIR) / "config/ad_networks.json", inv, error))
        << error;
    EXPECT_TRUE(inv.a.is_test_id("kestrel-test/banner"));
    EXPECT_TRUE(inv.u.entry_for("rewardedVideo").rewarded);

    struct Case {
        const char* doc;
        const char* names;
    } cases[] = {
        {R"({"A": {"units": {"x": {"probability": 2}}}})", "A.units.x.probability"},
        {R"({"U": {"units": {"x": {"fill": "yes"}}}})", "U.units.x.fill"},
        {R"({"A": {"units": {"x": {"creative": "nope"}}}})", "A.units.x.creative"},
        {R"({"A": {"creatives": {"c": {"background": "red"}}}})", "A.creatives.c.background"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(pkg::service_support::AdInventory::parse(nlohmann::json::parse(c.doc), "inv.json", inv, error));
        EXPECT_NE(error.find(std::string("inv.json: ") + c.names), std::string::npos) << error;
    }

    // A folder named as the inventory: an error naming it, not a bare stream failure.
    services_test::TempDir dir;
    EXPECT_FALSE(pkg::service_support::AdInventory::load(dir.path(), inv, error));
    EXPECT_EQ(error, dir.path().string() + ": it is a folder, not a file");
}

}  // namespace

namespace {

TEST(Urls, WhatGoesToTheLogLeavesOutUsersPasswordsAndQueries) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://cdn.example.org/remote.json", "https://cdn.example.org/remote.json"},
        {"https://user:secret@cdn.example.org/remote.json", "https://cdn.example.org/remote.json"},
        {"http://127.0.0.1:8123/?query=INSERT&password=secret", "http://127.0.0.1:8123/?..."},
        {"https://host/doc#token", "https://host/doc?..."},
        {"/home/player/remote.json", "/home/player/remote.json"},
    };
    for (const auto& [url, logged] : cases) EXPECT_EQ(pkg::service_support::redact_url(url), logged) << url;
}

}  // namespace
