// Holds the window loop to the display's refresh rate where the driver's vsync does not: with
// software GL or in some virtual machines a swap returns at once, and an uncapped loop draws
// frames nobody sees while it takes whole cores.
#pragma once

#include <chrono>
#include <vector>

namespace app {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double k_default_hz = 60.0;  // when the display does not say
    static constexpr int k_probe_frames = 60;     // frames watched before trusting vsync

    // `refresh_hz` <= 0 when unknown; `vsync_on` as the driver reported the swap interval.
    FramePacer(double refresh_hz, bool vsync_on);

    // After each frame's swap: when the next frame may start (`now` when it may start at once).
    Clock::time_point frame_done(Clock::time_point now);

    bool capping() const { return capping_; }
    double period_s() const { return period_s_; }

private:
    double period_s_;
    bool capping_;
    bool probing_;
    Clock::time_point last_{}, next_{};
    std::vector<double> intervals_;
};

}  // namespace app
