// The out-of-time offer runs on real time because the game stands still behind it.
#include "game/play/TimeUpPanel.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/ui/image.h"
#include "game/play/GameController.h"
#include "game/play/play_support.h"
#include "game/play/Timer1.h"
#include "game/state/prefs.h"

namespace game {

// Shows the clock only for levels with a positive limit, an index outside the list counting as
// none, then polls the timer each update. The panel opens when a running clock reports time out,
// and from there either added time closes it and restores the HUD, or its being switched off
// elsewhere marks the offer as spent.
void TimeUpPanel::on_create() {
    if (!timer) return;
    const int level = read(keys::CurrentLevel);
    const auto& limits = timer->trainigMode_Time;
    const bool limited = level >= 0 && level < static_cast<int>(limits.size()) && limits[static_cast<size_t>(level)] > 0.0f;
    set_active(clock, limited);
    set_active(display, limited);
}

void TimeUpPanel::on_update() {
    if (!timer || !panel) return;
    const bool clock_running = timer->is_active_and_enabled();
    if (!open_) {
        // Re-arms the offer: once spent, it can open again only after the timer has been above 0.
        if (ran_out_ && timer->time > 0.0f) ran_out_ = false;
        if (ran_out_ || !clock_running || !timer->isOutOftime || timer->time > 0.0f) return;
        open_ = true;
        panel->set_active(true);
        if (GameController::instance) GameController::instance->set_hud(false);
        return;
    }
    if (!panel->active_in_hierarchy()) {
        open_ = false;  // the panel turned into the level-fail panel
        ran_out_ = true;
        return;
    }
    if (timer->time > 0.0f) {
        // Extra time was granted: back to the road.
        open_ = false;
        panel->set_active(false);
        if (GameController::instance) GameController::instance->set_hud(true);
        return;
    }
    // The check on offer_seconds avoids dividing by zero. With 8 seconds, a 0.04 s frame adds
    // 0.005, and the bar stops at 1.
    if (circlebar && offer_seconds > 0.0f)
        circlebar->set_fill_amount(std::min(1.0f, circlebar->fill_amount() + engine().time().unscaled_delta_time / offer_seconds));
}

void TimeUpPanel::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(timer)
        .HR_FIELD(clock)
        .HR_FIELD(display)
        .HR_FIELD(panel)
        .HR_FIELD(circlebar)
        .HR_FIELD(offer_seconds);
}

}  // namespace game
