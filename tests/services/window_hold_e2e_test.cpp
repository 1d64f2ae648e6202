// The game in a real window (private X display) behind a full-screen ad: no game frame runs and the
// sound is off while the ad shows; without an ad, frames run as ever.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "app/game_app.h"
#include "app/window_loop.h"
#include "engine/audio/mixer.h"
#include "packages/service_support/ad_stage.h"
#include "tests/support/xvfb_display.h"

namespace {

TEST(WindowBehindAnAd, TheGameIsHeldAndMutedWhileAFullScreenAdShows) {
    std::string error;
    auto display = hrtest::XvfbDisplay::ensure(error);
    ASSERT_TRUE(display) << error;
    for (const bool with_ad : {true, false}) {
        app::AppOptions options;
        options.headless = false;
        options.in_memory_store = true;
        options.quiet = true;
        app::GameApp game(options);
        ASSERT_TRUE(game.start_scene("0"));
        pkg::service_support::AdStage& stage = game.ad_stage();  // the one the window loop draws and asks
        game.mixer().set_master_volume(0.8f);
        pkg::service_support::Presentation p;
        p.network = "A";
        p.creative.length_s = 30.0;
        p.on_end = [&](pkg::service_support::AdEnd) {};
        if (with_ad) {
            ASSERT_TRUE(stage.present(p));
        }

        app::WindowOptions w;
        w.width = 640;
        w.height = 360;
        w.quit_after = 1.0;
        // The mixer is thread-safe: a watcher samples its volume while the loop runs.
        std::atomic<bool> running{true};
        std::atomic<float> quietest{1.0f};
        std::thread watcher([&] {
            while (running) {
                quietest = std::min(quietest.load(), game.mixer().master_volume());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        const int status = app::run_windowed(game, w);
        running = false;
        watcher.join();
        ASSERT_EQ(status, 0);
        if (with_ad) {
            EXPECT_EQ(game.engine().time().frame_count, 0u);
            ASSERT_TRUE(stage.showing());
            EXPECT_GT(stage.showing()->elapsed_s, 0.5);  // the ad itself played on
            EXPECT_FLOAT_EQ(quietest.load(), 0.0f);
        } else {
            EXPECT_GT(game.engine().time().frame_count, 10u);
            EXPECT_FLOAT_EQ(quietest.load(), 0.8f);
        }
        EXPECT_FLOAT_EQ(game.mixer().master_volume(), 0.8f);  // the game's own volume is back
    }
    SDL_Quit();
}

}  // namespace
