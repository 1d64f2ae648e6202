// The services made for a headless run: registered with the engine, an ad holds the game for its
// length in frames, remote settings complete an update through the frame loop, events journalled.
#include <gtest/gtest.h>

#include "app/game_app.h"
#include "app/services_cli.h"
#include "tests/services/service_test_support.h"

namespace {

TEST(ServicesForARun, HeadlessFramesAreHeldBehindAnAdAndTheJournalsMeet) {
    app::AppOptions options;
    options.in_memory_store = true;
    options.quiet = true;
    app::GameApp game(options);
    ASSERT_TRUE(game.start_scene("0"));
    app::ServiceHost services(game.engine(), game.loader().root(), game.data_dir(), game.config(), {});
    EXPECT_EQ(game.engine().service<pkg::service_support::AdStage>(), &services.stage());
    EXPECT_EQ(game.engine().service<pkg::ads_a::Network>(), &services.network_a());

    int updates = 0;
    services.remote_settings().subscribe_update_completed([&](bool, bool, int) { ++updates; });
    auto frame = [&] {
        if (!services.before_frame(1.0 / 60.0)) game.frame();
    };
    ASSERT_TRUE(services_test::wait_until([&] {
        frame();
        return updates > 0;
    }));
    EXPECT_EQ(services.remote_settings().get_string("FailAds"), "AU");  // the shipped defaults

    services.standard_events().custom_event("LevelStart", {{"Level", 1}});
    pkg::service_support::Presentation p;
    p.network = "A";
    p.creative.length_s = 0.5;
    ASSERT_TRUE(services.stage().present(p));
    const uint64_t before = game.engine().time().frame_count;
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(game.engine().time().frame_count, before);  // 30 frames of ad, no game frame
    EXPECT_FALSE(services.stage().holds_game());
    frame();
    EXPECT_EQ(game.engine().time().frame_count, before + 1);

    bool analytics = false, remote = false;
    for (const auto& e : game.engine().journal().take()) {
        analytics |= e.channel == "analytics" && e.name == "LevelStart";
        remote |= e.channel == "remote" && e.name == "update_completed";
    }
    EXPECT_TRUE(analytics);
    EXPECT_TRUE(remote);
}

}  // namespace
