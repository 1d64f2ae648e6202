// When the bar runs full without a respawn, the level fails.
#include "game/play/Respawn.h"

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/ui/image.h"
#include "game/play/car_body.h"
#include "game/play/GameController.h"
#include "game/play/play_support.h"
#include "game/state/prefs.h"

namespace game {

// Runs a count-down that ends in the level-fail panel unless a respawn comes first. Enabling the
// object empties the bar and starts a repeating call that fills it in small steps. A coin respawn
// pays, stores a flag and loads the gameplay scene, while the in-place respawn stops the
// count-down and moves the selected car within the running scene.
void Respawn::on_enable() {
    if (circlebar) circlebar->set_fill_amount(0.0f);
    // The string has to keep the spelling of the method registered in register_type.
    call_repeating("RespwanCount", k_step_period, k_step_period);
    gameController = engine().find_component<GameController>();
}

void Respawn::RespwanCount() {
    if (!circlebar) {
        cancel_all_calls();
        return;
    }
    // With a step of 0.001 the bar needs about 1000 calls to get from 0 to 1; the failure comes on
    // the call after the one that filled it.
    if (circlebar->fill_amount() < 1.0f) {
        circlebar->set_fill_amount(circlebar->fill_amount() + k_step);
        return;
    }
    if (gameController) gameController->set_hud(false);
    set_active(levelFailPanel, true);
    circlebar->set_fill_amount(0.0f);
    object().set_active(false);
    cancel_all_calls();
}

void Respawn::ResPawnPlayer_OnCoins() {
    const int cash = read(keys::TotalCash);
    if (cash < k_respawn_price) return;
    write(keys::TotalCash, cash - k_respawn_price);
    if (gameController) gameController->ShowCoins();
    // Stored before the load is requested, so the flag is already in prefs when the scene starts.
    write(keys::ReSpawn, 1);
    engine().load_scene(k_gameplay_build_index);
}

void Respawn::ReSpwanOnVideo() {
    // No rewarded video can be shown in this build: the panel stays up (its button shows the
    // notice) and nothing is granted.
    spdlog::info("{}: no rewarded video available; the respawn panel stays", describe());
}

void Respawn::ResPawnPlayer() {
    // The count-down stops first, so it cannot open the fail panel over a car that was just put
    // back.
    cancel_all_calls();
    if (circlebar) circlebar->set_fill_amount(0.0f);
    const int car_index = read(keys::SelectedCar);
    engine::Object* car = entry(player, car_index, "player", *this);
    // With no car at that index or no respawn point, nothing is moved, but the panel still closes.
    if (car && require(RespawnPosition, "RespawnPosition", *this)) place_car(*car, RespawnPosition->position(), RespawnPosition->rotation());
    if (gameController) gameController->findCarController();
    object().set_active(false);
}

void Respawn::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(circlebar)
        .HR_FIELD(levelFailPanel)
        .HR_FIELD(RespawnPosition)
        .HR_FIELD(player)
        .HR_METHOD(ResPawnPlayer_OnCoins)
        .HR_METHOD(ReSpwanOnVideo)
        .HR_METHOD(ResPawnPlayer)
        .HR_METHOD(RespwanCount);
}

}  // namespace game
