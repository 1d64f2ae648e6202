// The cap: each frame starts at least one refresh period after the one before started; a late
// frame starts at once, without a burst of frames to catch up.
#include "app/frame_pacer.h"

#include <algorithm>

#include <spdlog/spdlog.h>

namespace app {

FramePacer::FramePacer(double refresh_hz, bool vsync_on)
    : period_s_(1.0 / (refresh_hz > 0.0 ? refresh_hz : k_default_hz)), capping_(!vsync_on), probing_(vsync_on) {
    if (capping_) spdlog::info("render: no vsync; frames are capped at {:.0f} per second", 1.0 / period_s_);
}

FramePacer::Clock::time_point FramePacer::frame_done(Clock::time_point now) {
    if (probing_) {
        // A driver that reports vsync but does not wait in its swap shows as frames far shorter
        // than the refresh period.
        if (last_ != Clock::time_point{}) intervals_.push_back(std::chrono::duration<double>(now - last_).count());
        last_ = now;
        if (static_cast<int>(intervals_.size()) >= k_probe_frames) {
            probing_ = false;
            std::nth_element(intervals_.begin(), intervals_.begin() + intervals_.size() / 2, intervals_.end());
            const double median = intervals_[intervals_.size() / 2];
            if (median < 0.75 * period_s_) {
                capping_ = true;
                spdlog::info("render: vsync does not hold frames back (median frame {:.1f} ms); frames are capped at "
                             "{:.0f} per second",
                             median * 1000.0, 1.0 / period_s_);
            }
            intervals_.clear();
            intervals_.shrink_to_fit();
        }
    }
    if (!capping_) return now;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period_s_));
    // `next_` is when the frame just done started (its own start, for the first one).
    if (next_ == Clock::time_point{}) next_ = now;
    next_ += period;
    if (next_ < now) next_ = now;
    return next_;
}

}  // namespace app
