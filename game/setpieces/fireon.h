// A zone that sets the player's car burning.
#pragma once

#include "engine/core/component.h"
#include "engine/core/registration.h"

namespace game {

class fireon : public engine::Component {
    HR_COMPONENT(fireon)
public:
    void on_trigger_enter(const engine::Contact& c) override;
};

}  // namespace game
