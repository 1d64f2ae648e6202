// The pickup effect stays behind where the coin was.
#include "game/play/CoinsCollection.h"

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "game/play/GameController.h"
#include "game/play/play_support.h"

namespace game {

// Finds the controller once, then pays out when the player's car enters the trigger and switches
// the coin off.
void CoinsCollection::on_start() { gameController = engine().find_component<GameController>(); }

void CoinsCollection::on_trigger_enter(const engine::Contact& c) {
    if (!c.other || !c.other->compare_tag("Playercar")) return;
    if (coinsParticle) {
        // Detached first, so that switching off the coin's object below does not take the effect
        // with it.
        coinsParticle->set_parent(nullptr, true);
        coinsParticle->set_active(true);
    }
    if (gameController) gameController->AddCoins(k_coin_pickup);
    object().set_active(false);
}

void CoinsCollection::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(coinsParticle);
}

}  // namespace game
