// When the bar runs full without a respawn, the level fails.
#include "game/play/Respawn.h"

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/ui/image.h"
#include "game/ads/RewardedVideoManager.h"
#include "game/outside/outside_services.h"
#include "game/play/car_body.h"
#include "game/play/GameController.h"
#include "game/play/PlayerController.h"
#include "game/play/play_support.h"
#include "game/state/prefs.h"
#include "packages/service_support/ad_stage.h"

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
    if (circlebar->fill_amount() < 1.0f) {
        circlebar->set_fill_amount(circlebar->fill_amount() + k_step);
        return;
    }
    if (gameController) gameController->set_hud(false);
    show_fail_reason(levelFailPanel.get(), "Car destroyed");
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

namespace {

// Runs on the level controller while the loading panel covers the game for a respawn video. The
// reward reloads the level, which ends this routine with its scene; a video closed early (or one
// that fails) grants nothing, and the player would otherwise wait on a full loading bar for ever,
// so once the video is over and no reload came, the respawn panel comes back.
engine::Routine give_panel_back_unless_rewarded(engine::Engine& e, engine::ObjectRef loading, engine::ObjectRef respawn) {
    co_await engine::wait_while([&e] {
        const pkg::service_support::AdStage* stage = outside_services(e).stage;
        return stage && stage->holds_game();
    });
    const double ended = e.time().realtime_since_startup;
    co_await engine::wait_until([&e, ended] { return e.time().realtime_since_startup - ended >= Respawn::k_reward_grace_s; });
    spdlog::info("Respawn: the video ended without a reward; the respawn panel is back");
    set_active(loading, false);
    set_active(respawn, true);
}

}  // namespace

void Respawn::ReSpwanOnVideo() {
    RewardedVideoManager* manager = RewardedVideoManager::Instance.get();
    if (!manager) {
        spdlog::warn("{}: no rewarded-video manager is running; no video for \"Respawn\"", describe());
        OnNoVideo.invoke();
        return;
    }
    manager->ShowAd("Respawn");
    // A shown video holds the game at once. With neither network ready the panel and its
    // count-down stay, and the notice says why: a loading panel over nothing would never end.
    const pkg::service_support::AdStage* stage = outside_services(engine()).stage;
    if (!stage || !stage->holds_game()) {
        spdlog::info("{}: no rewarded video is ready; the respawn panel stays", describe());
        OnNoVideo.invoke();
        return;
    }
    if (!gameController) gameController = engine().find_component<GameController>();
    cancel_all_calls();
    if (!gameController) {
        object().set_active(false);
        return;
    }
    set_active(gameController->RespawnPanel, false);
    set_active(gameController->loadingPanel, true);
    gameController->start_routine(
        give_panel_back_unless_rewarded(engine(), gameController->loadingPanel, gameController->RespawnPanel));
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
        .HR_FIELD(OnNoVideo)
        .HR_METHOD(ResPawnPlayer_OnCoins)
        .HR_METHOD(ReSpwanOnVideo)
        .HR_METHOD(ResPawnPlayer)
        .HR_METHOD(RespwanCount);
}

}  // namespace game
