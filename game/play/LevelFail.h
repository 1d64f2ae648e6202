// The finish line on the car's side (despite the name): the celebration, the finish bonus, and 2 s
// later the level-complete panel behind an almost stopped game; the "end" trigger brakes the car.
#pragma once

#include "engine/core/component.h"
#include "engine/core/registration.h"
#include "engine/core/single_instance.h"

namespace game {

class GameController;

class LevelFail : public engine::Component {
    HR_COMPONENT(LevelFail)
public:
    static constexpr double k_panel_delay = 2.0;
    static constexpr float k_complete_time_scale = 0.001f;
    static constexpr float k_end_drag = 5.0f;
    static constexpr float k_brake_drag = 3.0f;

    // The component of the active car.
    static inline engine::SingleInstance<LevelFail> instance;

    bool isComplete = false;

    void on_create() override;
    void on_start() override;
    void on_trigger_enter(const engine::Contact& c) override;

    void BrakeDown();
    void BrakeUp();

private:
    engine::Routine Complete();

    GameController* gameController = nullptr;
};

}  // namespace game
