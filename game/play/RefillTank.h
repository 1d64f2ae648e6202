// The refuel panel: a full tank for 5000 coins, with a notice when the balance is too low.
#pragma once

#include "engine/core/component.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace game {

class GameController;

class RefillTank : public engine::Component {
    HR_COMPONENT(RefillTank)
public:
    engine::ObjectRef NotEnoughCoins;

    void on_enable() override;

    void Refill_On_Coins();
    void Refill_On_Video();
    void Refill_On_Video_Success();

private:
    GameController* gameController = nullptr;
};

}  // namespace game
