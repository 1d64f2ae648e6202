// A checkpoint on the course: passing it stores the respawn pose, once per scene.
#pragma once

#include "engine/core/component.h"
#include "engine/core/registration.h"

namespace game {

class GameController;

class CheckPoint : public engine::Component {
    HR_COMPONENT(CheckPoint)
public:
    void on_start() override;
    void on_trigger_enter(const engine::Contact& c) override;

private:
    GameController* gameController = nullptr;
};

}  // namespace game
