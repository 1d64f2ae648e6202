// "Press any key or tap to skip" while an opening that can be skipped plays (level 1's).
#pragma once

#include "engine/core/component.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace game {

class IntroSkipHint : public engine::Component {
    HR_COMPONENT(IntroSkipHint)
public:
    engine::ObjectRef label;  // shown while the level controller's opening plays

    void on_update() override;
};

}  // namespace game
