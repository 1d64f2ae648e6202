// A zone that puts out the player's car's main fire.
#pragma once

#include "engine/core/component.h"
#include "engine/core/registration.h"

namespace game {

class water : public engine::Component {
    HR_COMPONENT(water)
public:
    void on_trigger_enter(const engine::Contact& c) override;
};

}  // namespace game
