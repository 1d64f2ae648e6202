// Crossing the finish line pays once and opens the level-complete panel.
#include "game/play/LevelFail.h"

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "game/play/car_body.h"
#include "game/play/level_links.h"
#include "game/play/GameController.h"
#include "game/play/play_support.h"
#include "game/state/prefs.h"
#include "packages/vehicle/vehicle_controller.h"

namespace game {

void LevelFail::on_create() { instance.set(*this); }

void LevelFail::on_start() {
    gameController = engine().find_component<GameController>();
    isComplete = false;
}

// The two tags are handled independently: the finish branch runs once per isComplete, while the
// "end" branch has no such guard and applies its drag on every entry.
void LevelFail::on_trigger_enter(const engine::Contact& c) {
    if (!c.other) return;
    if (c.other->compare_tag("LevelComplete") && !isComplete) {
        // Half of the cheering spectators, drawn afresh, celebrate the finish.
        const auto cheering = engine().find_components<FinishCheer>();
        // Everyone is switched off first, so a spectator left cheering earlier stays off unless
        // the new draw is 1.
        for (FinishCheer* a : cheering) a->set_cheering(false);
        for (FinishCheer* a : cheering)
            if (engine().random().range(0, 2) == 1) a->set_cheering(true);
        // Set before the payment, so a further contact with the finish cannot pay the bonus again.
        isComplete = true;
        if (gameController) {
            set_active(gameController->WinParticle, true);
            gameController->set_hud(false);
        }
        // The bonus is stored at the crossing itself, not after the delay in Complete().
        write(keys::TotalCash, add_coins_saturating(read(keys::TotalCash), k_finish_bonus));
        start_routine(Complete());
    }
    if (c.other->compare_tag("end")) {
        set_car_drag(object(), k_end_drag);
        if (auto* cam = engine().find_component<pkg::vehicle::FollowCamera>()) cam->lose_target();
    }
}

engine::Routine LevelFail::Complete() {
    // The wait must precede the slow-down: at a scale of 0.001, one game second lasts about 1000
    // real seconds.
    co_await engine::wait_seconds(k_panel_delay);
    engine().set_time_scale(k_complete_time_scale);
    if (gameController) {
        set_active(gameController->LevelComplete, true);
        gameController->LevelCompleteMethod();
    }
    if (auto* vc = engine().find_component<pkg::vehicle::VehicleController>()) vc->set_fuel_consumption(false);
}

// Looks the car up by tag on each press, so it need not be this component's own object.
void LevelFail::BrakeDown() {
    if (engine::Object* car = engine().find_by_tag("Playercar")) set_car_drag(*car, k_brake_drag);
}

// Writes zero drag rather than restoring an earlier value.
void LevelFail::BrakeUp() {
    if (engine::Object* car = engine().find_by_tag("Playercar")) set_car_drag(*car, 0.0f);
}

void LevelFail::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(isComplete)
        .HR_METHOD(BrakeDown)
        .HR_METHOD(BrakeUp);
}

}  // namespace game
