// A generated video: only its length and rate, since the frames are drawn from data.
#pragma once

#include <cstdint>
#include <string>

namespace engine::video {

struct VideoClip {
    std::string name;
    std::int64_t frame_count = 0;
    double fps = 30.0;

    double duration_seconds() const { return fps > 0.0 ? static_cast<double>(frame_count) / fps : 0.0; }

    // The studio logo shown at start-up: 3 s at 30 frames a second.
    static VideoClip splash() { return VideoClip{"splash", 90, 30.0}; }
};

}  // namespace engine::video
