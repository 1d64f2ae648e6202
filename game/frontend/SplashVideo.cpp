// The splash video player component.
#include "game/frontend/SplashVideo.h"

#include "engine/core/time.h"

namespace game {

// Builds the clip from the registered frameCount and fps, by default 90 / 30 = 3 seconds, and
// on_update advances it by unscaled time.
void SplashVideo::Play() {
    player_.set_clip(engine::video::VideoClip{"splash", frameCount, fps});
    player_.play();
}

void SplashVideo::Skip() {
    // Presses before Play or after the end do nothing.
    if (player_.is_playing()) player_.skip();
}

void SplashVideo::on_update() { player_.update(time().unscaled_delta_time); }

void SplashVideo::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name).HR_FIELD(frameCount).HR_FIELD(fps).HR_METHOD(Play).HR_METHOD(Skip);
}

}  // namespace game
