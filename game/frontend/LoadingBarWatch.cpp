// Checked each frame, after the bar's own delayed steps of the previous frame.
#include "game/frontend/LoadingBarWatch.h"

#include <spdlog/spdlog.h>

#include "engine/core/reflection.h"
#include "engine/ui/image.h"

namespace game {

void LoadingBarWatch::on_update() {
    if (raised_) return;
    if (!loadingBar) {
        spdlog::error("{}: loadingBar is not set; nothing will move on", describe());
        raised_ = true;
        return;
    }
    if (loadingBar->fill_amount() <= k_full) return;
    raised_ = true;
    on_full.invoke();
}

void LoadingBarWatch::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(loadingBar)
        .HR_FIELD(on_full);
}

}  // namespace game
