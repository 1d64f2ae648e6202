// A panel that is shown while paused must still fill at full speed, hence the time scale of 1.
#include "game/state/LoadingAnimation.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace game {

void LoadingAnimation::on_enable() {
    engine().set_time_scale(1.0f);
    call_repeating("LoadNextScene", k_step_period, k_step_period);
}

void LoadingAnimation::LoadNextScene() {
    if (!loadingBar) {
        cancel_calls("LoadNextScene");
        return;
    }
    // The image keeps its fill within 0..1, so a full bar stays at 1 and the call simply goes on.
    if (loadingBar->fill_amount() <= 1.0f) loadingBar->set_fill_amount(loadingBar->fill_amount() + k_step);
    else cancel_calls("LoadNextScene");
}

void LoadingAnimation::ShowText() {
    ++num;
    if (num <= 100 && loadingText) loadingText->set_text(std::to_string(num) + "%");
}

void LoadingAnimation::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(loadingBar)
        .HR_FIELD(loadingText)
        .HR_FIELD(num)
        .HR_METHOD(LoadNextScene)
        .HR_METHOD(ShowText);
}

}  // namespace game
