// Scene changes of the level screen are plain loads; the intermediate scene carries on to the level.
#include "game/frontend/LevelSelection.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/ui/button.h"
#include "game/state/prefs.h"

namespace game {

void LevelSelection::on_start() {
    instance.set(*this);
    Unlock_Levels();
    if (read(keys::UnlockLevel_TrainigMode) == k_training_levels_done && unlockbtn1)
        unlockbtn1->set_active(false);
}

void LevelSelection::Unlock_Levels() {
    for (size_t j = 0; j < Levels.size(); ++j) {
        // Read afresh for every button, as the level play writes it.
        const int u = read(keys::UnlockLevel);
        const bool locked = static_cast<long>(j) > u;
        if (Levels[j]) {
            if (auto* b = Levels[j]->get_component<engine::ui::Button>()) b->set_interactable(!locked);
        }
        if (j < tLevels_lock.size()) {
            if (tLevels_lock[j]) tLevels_lock[j]->set_active(locked);
        } else {
            // A level without a lock still opens and closes; it just shows no lock.
            faults_.report(*this, "tLevels_lock has " + std::to_string(tLevels_lock.size()) + " entries for " +
                                      std::to_string(Levels.size()) + " level buttons");
        }
    }
}

void LevelSelection::SetCurrentLevel(int levelNo) {
    write(keys::CurrentLevel, levelNo);
    engine().load_scene(engine().active_scene_index() + 1);
}

void LevelSelection::LoadingBar() {
    engine().load_scene(engine().active_scene_index() + 1);
    // Dropped with this object when the load above takes effect, so only one scene change results.
    call_later("loadlvl", k_loadlvl_delay);
}

void LevelSelection::loadlvl() { engine().load_scene(engine().active_scene_index() + 1); }

void LevelSelection::LoadScene() { start_routine(load_scene_routine()); }

engine::Routine LevelSelection::load_scene_routine() {
    co_await engine::next_frame();
    engine().load_scene("GamePlay");
    co_await engine::next_frame();
}

void LevelSelection::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(Levels)
        .HR_FIELD(tLevels_lock)
        .HR_FIELD(unlockbtn1)
        .HR_METHOD(Unlock_Levels)
        .HR_METHOD(SetCurrentLevel)
        .HR_METHOD(LoadingBar)
        .HR_METHOD(loadlvl)
        .HR_METHOD(LoadingBarProgress)
        .HR_METHOD(LoadScene);
}

}  // namespace game
