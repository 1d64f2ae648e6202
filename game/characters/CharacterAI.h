// A spectator who idles, turns to follow the car, taunts it as it comes near and throws the object
// in their hand at the target when it comes very near.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "engine/core/refs.h"
#include "game/characters/character_support.h"

namespace engine::anim {
class Animator;
}

namespace game {

class CharacterAI : public engine::Component {
    HR_COMPONENT(CharacterAI)

    // Seconds after PlayIdleAnimations before the figure is removed.
    static constexpr double k_idle_destroy_delay = 10.0;
    static constexpr float k_throw_fade = 0.5f;
    static constexpr float k_thrown_mass = 1.0f;

    float reactiveDistance = 0.0f;
    float attackingDistance = 0.0f;
    float throwPower = 0.0f;
    engine::ObjectRef objectTransform;  // the hand point
    std::vector<engine::ObjectRef> objectsToBeThrown;
    std::vector<std::string> idleAnimations;
    std::vector<std::string> tauntAnimations;
    std::vector<std::string> throwAnimations;
    std::vector<std::string> victoryAnimations;
    bool isFired = false;
    engine::anim::Animator* animController = nullptr;
    engine::ObjectRef clone;  // the object in the hand, then in the air

    void on_create() override;
    void on_start() override;

    engine::Routine AIRoutine();
    engine::Routine LookAt();
    // Called by the throw animations when the hand lets go.
    void Throwing();
    bool isPlaying(engine::anim::Animator* anim, std::string_view stateName) const;
    void PlayIdleAnimations();
    void PlayVictoryAnimations();

private:
    void pick_up_object();
    float car_distance();

    characters::TagLookup car_{characters::k_player_tag};
    characters::TagLookup target_{characters::k_target_tag};
    engine::FaultLog faults_;
};

}  // namespace game
