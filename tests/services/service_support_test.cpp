// Shared helpers: the worker's ordering, document sources, and inventory errors that name the field.
#include <fstream>

#include <gtest/gtest.h>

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
