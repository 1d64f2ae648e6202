// Plays a generated clip in real time: frame number, playing flag, skip and an end signal.
#pragma once

#include "engine/video/video_clip.h"

#include <cstdint>
#include <functional>

namespace engine::video {

class VideoPlayer {
public:
    VideoPlayer() = default;
    explicit VideoPlayer(VideoClip clip) { set_clip(std::move(clip)); }

    // A clip with no frames or a rate that is not positive is logged and plays as empty:
    // play() then finishes at once, so a splash screen never hangs on it.
    void set_clip(VideoClip clip);
    const VideoClip& clip() const { return clip_; }

    // Starts from the first frame, or carries on after pause().
    void play();
    void pause();
    // Back to the first frame, not playing, without the end signal.
    void stop();
    // Jumps to the last frame and ends now, as a tap on the splash does.
    void skip();

    // Video runs on wall time, so pass the unscaled frame time: slow motion must not slow it.
    void update(double unscaled_dt);

    bool is_playing() const { return playing_ && !paused_; }
    bool is_paused() const { return playing_ && paused_; }
    // Set when the clip ran to its end or was skipped; cleared by play() and stop().
    bool finished() const { return finished_; }
    // The frame on show: 0 before playing, the last frame once finished.
    std::int64_t frame() const { return frame_; }
    double time_seconds() const { return elapsed_; }

    // Called once each time the clip ends (played out or skipped).
    void set_on_finished(std::function<void()> callback) { on_finished_ = std::move(callback); }

private:
    void finish();
    std::int64_t last_frame() const { return clip_.frame_count > 0 ? clip_.frame_count - 1 : 0; }

    VideoClip clip_;
    double elapsed_ = 0.0;
    std::int64_t frame_ = 0;
    bool playing_ = false;
    bool paused_ = false;
    bool finished_ = false;
    std::function<void()> on_finished_;
};

}  // namespace engine::video
