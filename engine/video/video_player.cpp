// Plays a generated clip in real time: frame number, playing flag, skip and an end signal.
#include "engine/video/video_player.h"

#include <spdlog/spdlog.h>

#include <cmath>

namespace engine::video {

void VideoPlayer::set_clip(VideoClip clip) {
    if (clip.frame_count <= 0 || !(clip.fps > 0.0) || !std::isfinite(clip.fps)) {
        spdlog::warn("video: clip \"{}\" has {} frames at {} fps; it will play as empty", clip.name,
                     clip.frame_count, clip.fps);
        clip.frame_count = 0;
        clip.fps = 30.0;
    }
    clip_ = std::move(clip);
    playing_ = paused_ = finished_ = false;
    elapsed_ = 0.0;
    frame_ = 0;
}

void VideoPlayer::play() {
    if (playing_ && paused_) {
        paused_ = false;
        return;
    }
    if (playing_) return;
    elapsed_ = 0.0;
    frame_ = 0;
    finished_ = false;
    playing_ = true;
    paused_ = false;
    if (clip_.frame_count == 0) finish();
}

void VideoPlayer::pause() {
    if (playing_) paused_ = true;
}

void VideoPlayer::stop() {
    playing_ = paused_ = finished_ = false;
    elapsed_ = 0.0;
    frame_ = 0;
}

void VideoPlayer::skip() {
    if (!playing_) return;
    elapsed_ = clip_.duration_seconds();
    finish();
}

void VideoPlayer::update(double unscaled_dt) {
    if (!is_playing() || !std::isfinite(unscaled_dt) || unscaled_dt <= 0.0) return;
    elapsed_ += unscaled_dt;
    // The small allowance keeps 1/60 s steps from landing a hair short of a frame boundary.
    const auto shown = static_cast<std::int64_t>(std::floor(elapsed_ * clip_.fps + 1e-6));
    if (shown >= clip_.frame_count) {
        finish();
        return;
    }
    frame_ = shown;
}

void VideoPlayer::finish() {
    frame_ = last_frame();
    playing_ = paused_ = false;
    finished_ = true;
    // Copied first: the handler may well replace itself or the clip.
    if (auto callback = on_finished_) callback();
}

}  // namespace engine::video
