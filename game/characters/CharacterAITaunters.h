// A spectator without anything to throw: idles, turns to follow the car and taunts it, with
// reaction ranges of its own drawn when it first starts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "game/characters/character_support.h"

namespace engine::anim {
class Animator;
}

namespace game {

class CharacterAITaunters : public engine::Component {
    HR_COMPONENT(CharacterAITaunters)

    // Whole-number ranges, each bound included.
    static constexpr int k_reactive_min = 25, k_reactive_max = 34;
    static constexpr int k_picking_min = 15, k_picking_max = 24;
    static constexpr int k_attacking_min = 5, k_attacking_max = 9;
    static constexpr double k_idle_destroy_delay = 10.0;

    float reactiveDistance = 0.0f;
    float pickingThingsDistance = 0.0f;
    float attackingDistance = 0.0f;
    std::vector<std::string> idleAnimations;
    std::vector<std::string> tauntAnimations;
    std::vector<std::string> victoryAnimations;
    bool isFired = false;
    engine::anim::Animator* animController = nullptr;

    void on_create() override;
    void on_start() override;

    engine::Routine AIRoutine();
    engine::Routine LookAt();
    bool isPlaying(engine::anim::Animator* anim, std::string_view stateName) const;
    void PlayIdleAnimations();
    void PlayVictoryAnimations();

private:
    float car_distance();

    characters::TagLookup car_{characters::k_player_tag};
    engine::FaultLog faults_;
};

}  // namespace game
