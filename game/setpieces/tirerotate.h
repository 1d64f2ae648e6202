// Spins a tyre about its own vertical axis for 3 s of game time after it is switched on.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"

namespace game {

class tirerotate : public engine::Component {
    HR_COMPONENT(tirerotate)

    static constexpr double k_spin_seconds = 3.0;

    // Shared by every tyre: true stops them all, and switching any tyre on starts them all again.
    static bool rotate;
    float speed = 0.0f;  // degrees per frame at time scale 1

    void on_enable() override;
    void on_update() override;
    // Delayed call: every tyre stops spinning.
    void rotateStop();
};

}  // namespace game
