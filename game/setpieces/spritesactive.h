// Three signs that come up when the car drives into the trigger.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "game/setpieces/hazard_support.h"

namespace game {

class spritesactive : public engine::Component {
    HR_COMPONENT(spritesactive)

    engine::ObjectRef arr1, arr2, arr3;

    void on_start() override;
    void on_trigger_enter(const engine::Contact& c) override;

private:
    void show(bool on);
    engine::FaultLog faults_;
};

}  // namespace game
