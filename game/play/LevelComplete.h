// Marks the finish object. Everything the finish does is on the car (LevelFail).
#pragma once

#include "engine/core/component.h"
#include "engine/core/registration.h"

namespace game {

class LevelComplete : public engine::Component {
    HR_COMPONENT(LevelComplete)
public:
    void on_trigger_enter(const engine::Contact&) override {}
};

}  // namespace game
