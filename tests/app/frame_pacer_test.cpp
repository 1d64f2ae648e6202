// The window loop's frame cap, on made-up frame times: no vsync caps at once, a vsync that does
// not wait in the swap is found and capped, a real one is left alone.
#include <gtest/gtest.h>

#include "app/frame_pacer.h"

namespace {

using app::FramePacer;
using Clock = FramePacer::Clock;

// Runs `frames` frames that take `work_s` each (swap included) on the made-up clock `t` and
// returns the seconds they took with the pacer's waits.
double run(FramePacer& pacer, Clock::time_point& t, int frames, double work_s) {
    const Clock::time_point start = t;
    const auto work = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(work_s));
    for (int i = 0; i < frames; ++i) {
        t += work;
        t = std::max(t, pacer.frame_done(t));
    }
    return std::chrono::duration<double>(t - start).count();
}

TEST(FramePacer, CapsAtTheRefreshRateUnlessVsyncHoldsFramesBack) {
    const struct {
        const char* what;
        double refresh_hz;
        bool vsync;
        double frame_s;      // what a frame takes, swap included
        double expect_fps;  // over the last 600 frames
    } cases[] = {
        {"no vsync, 60 Hz", 60.0, false, 0.006, 60.0},
        {"no vsync, refresh unknown", 0.0, false, 0.001, 60.0},
        {"no vsync, 144 Hz", 144.0, false, 0.002, 144.0},
        {"vsync that does not wait", 60.0, true, 0.006, 60.0},
        {"vsync that waits", 60.0, true, 1.0 / 60.0, 60.0},
        {"frames slower than the display", 60.0, false, 0.025, 40.0},
    };
    for (const auto& c : cases) {
        FramePacer pacer(c.refresh_hz, c.vsync);
        Clock::time_point t = Clock::time_point{} + std::chrono::seconds(1);
        run(pacer, t, FramePacer::k_probe_frames + 2, c.frame_s);
        const double took = run(pacer, t, 600, c.frame_s);
        EXPECT_NEAR(600.0 / took, c.expect_fps, c.expect_fps * 0.02) << c.what;
    }
    FramePacer real(60.0, true);
    Clock::time_point t = Clock::time_point{} + std::chrono::seconds(1);
    run(real, t, 200, 1.0 / 60.0);
    EXPECT_FALSE(real.capping()) << "a vsync that holds frames back needs no cap";
}

}  // namespace
