// Refuelling restarts the engine with a tank of 60.
#include "game/play/RefillTank.h"

#include "engine/core/engine.h"
#include "game/play/GameController.h"
#include "game/play/play_support.h"
#include "game/state/prefs.h"

namespace game {

void RefillTank::on_enable() { gameController = engine().find_component<GameController>(); }

void RefillTank::Refill_On_Coins() {
    auto& store = prefs();
    const int cash = store.get_int("TotalCash", 0);
    if (cash < k_refuel_price) {
        set_active(NotEnoughCoins, true);
        return;
    }
    store.set_int("TotalCash", cash - k_refuel_price);
    if (gameController) {
        gameController->ShowCoins();
        gameController->StartEngine();
    }
    object().set_active(false);
}

void RefillTank::Refill_On_Video() { prefs().set_int("Refill", 1); }

void RefillTank::Refill_On_Video_Success() {
    if (gameController) gameController->StartEngine();
    object().set_active(false);
}

}  // namespace game
