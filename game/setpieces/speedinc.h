// On the car: the boost effect and the speed cap, for the controls the scene binds to them.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fault_log.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace engine::fx {
class ParticleSystem;
}

namespace game {

class speedinc : public engine::Component {
    HR_COMPONENT(speedinc)
public:
    static constexpr float k_capped_speed = 220.0f;

    engine::ComponentRef<engine::fx::ParticleSystem> boost;

    void on_start() override;

    void speedincrease();
    void speeddecrease();
    void onclickboost();
    void noclickboost();

private:
    engine::FaultLog faults_;
};

}  // namespace game
