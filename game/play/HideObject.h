// Hides its own object a few seconds after each time it is shown (signs, notices).
#pragma once

#include "engine/core/component.h"
#include "engine/core/registration.h"

namespace game {

class HideObject : public engine::Component {
    HR_COMPONENT(HideObject)
public:
    int time = 3;  // seconds

    void on_enable() override;
    void HideThis();
};

}  // namespace game
