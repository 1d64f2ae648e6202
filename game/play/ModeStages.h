// The stages of the three modes (training parking, carrier pick-up and drop-off, time trail): when
// the stored "Mode" picks one, it replaces the chosen level and the car starts at its spawn point.
// Sits after the level controller in the scene, so the controller has set the level up already.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace game {

class ModeStages : public engine::Component {
    HR_COMPONENT(ModeStages)
public:
    // By "Mode": 1 training, 2 carrier, 3 time trail. Each stage has a child "SpawnPoint".
    std::vector<engine::ObjectRef> stages;

    void on_create() override;
};

}  // namespace game
