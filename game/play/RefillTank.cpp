// Refuelling restarts the engine with a tank of 60.
#include "game/play/RefillTank.h"

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "game/play/GameController.h"
#include "game/play/play_support.h"
#include "game/state/prefs.h"

namespace game {

// Gets the car going again for coins or after a video, then hides its own object. The coin path
// checks the balance, pays and restarts the engine in one call; the video path is split, with one
// method storing a request flag in prefs and another finishing the job. Both use the controller
// looked up on each enable.
void RefillTank::on_enable() { gameController = engine().find_component<GameController>(); }

void RefillTank::Refill_On_Coins() {
    const int cash = read(keys::TotalCash);
    // A balance of exactly 5000 passes and leaves 0; with 4999 the notice opens, nothing is
    // written and the panel stays up.
    if (cash < k_refuel_price) {
        set_active(NotEnoughCoins, true);
        return;
    }
    write(keys::TotalCash, cash - k_refuel_price);
    if (gameController) {
        gameController->ShowCoins();
        gameController->StartEngine();
    }
    object().set_active(false);
}

void RefillTank::Refill_On_Video() { write(keys::Refill, 1); }

void RefillTank::Refill_On_Video_Success() {
    if (gameController) gameController->StartEngine();
    object().set_active(false);
}

void RefillTank::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(NotEnoughCoins)
        .HR_METHOD(Refill_On_Coins)
        .HR_METHOD(Refill_On_Video)
        .HR_METHOD(Refill_On_Video_Success);
}

}  // namespace game
