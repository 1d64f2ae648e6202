// A text that shows the coin balance each time its panel opens (level-complete panel, refuel panel).
#pragma once

#include "engine/core/component.h"
#include "engine/core/registration.h"

namespace game {

class ShowBalance : public engine::Component {
    HR_COMPONENT(ShowBalance)
public:
    void on_enable() override;
};

}  // namespace game
