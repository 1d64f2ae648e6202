// The level selection screen: level buttons open up to the highest unlocked level, the others show
// their lock; a level button stores its level and moves on towards the level scene.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/fault_log.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"
#include "engine/core/single_instance.h"
#include "engine/core/routine.h"

namespace game {

class LevelSelection : public engine::Component {
    HR_COMPONENT(LevelSelection)
public:
    static constexpr double k_loadlvl_delay = 4.0;
    static constexpr int k_training_levels_done = 10;  // "UnlockLevel_TrainigMode" that hides unlockbtn1

    static inline engine::SingleInstance<LevelSelection> instance;

    std::vector<engine::ObjectRef> Levels;       // element j: the button of level j
    std::vector<engine::ObjectRef> tLevels_lock;  // element j: the lock shown over level j
    engine::ObjectRef unlockbtn1;

    // The locks are applied once: the menu scene is built afresh after every level.
    void on_start() override;
    void on_update() override {}

    void Unlock_Levels();
    void SetCurrentLevel(int levelNo);
    void LoadingBar();
    void loadlvl();
    void LoadingBarProgress() {}
    // Starts the routine that loads "GamePlay" by name a frame later.
    void LoadScene();

private:
    engine::Routine load_scene_routine();
    engine::FaultLog faults_;
};

}  // namespace game
