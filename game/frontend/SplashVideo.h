// The splash screen's video player: plays the studio clip in wall time (slow motion never slows
// it), with its frame number and playing flag; a press on the splash skips it.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "engine/video/video_player.h"

namespace game {

class SplashVideo : public engine::Component {
    HR_COMPONENT(SplashVideo)

    int frameCount = 90;
    float fps = 30.0f;

    void Play();
    void Skip();
    bool isPlaying() const { return player_.is_playing(); }
    // The clip ran out or was skipped (an empty clip ends at once).
    bool finished() const { return player_.finished(); }
    std::int64_t frame() const { return player_.frame(); }

    void on_update() override;

private:
    engine::video::VideoPlayer player_;
};

}  // namespace game
