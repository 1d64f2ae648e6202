// A zone that slows the game to 0.3 for 2 s of game time when the car drives through.
#pragma once

#include "engine/core/component.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace game {

class slowmotion : public engine::Component {
    HR_COMPONENT(slowmotion)
public:
    static constexpr float k_slow_time_scale = 0.3f;
    static constexpr double k_slow_seconds = 2.0;

    // Kept for the scene; the zone itself does not use them.
    engine::ObjectRef followcamera, carcamera;

    void on_trigger_enter(const engine::Contact& c) override;
    // Delayed call: back to normal speed, whatever slowed the game in between.
    void slowcancel();
};

}  // namespace game
