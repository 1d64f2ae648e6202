// What the spectators, taunters and the audience share: the car and the throw target by tag, random
// picks from the scene's lists of animation names, and the follow tick that turns a figure towards the
// car and decides between a taunt and an idle.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fault_log.h"
#include "engine/core/refs.h"

namespace engine::anim {
class Animator;
}

namespace game::characters {

// The player's car is whatever carries this tag (the car's Player sensor).
inline constexpr std::string_view k_player_tag = "Player";
inline constexpr std::string_view k_target_tag = "Target";

inline constexpr float k_reaction_fade = 0.1f;

// The first active object with `tag`. The last answer is kept and used again while it still carries
// the tag and is active, so forty figures asking every frame do not each walk the whole scene.
class TagLookup {
public:
    explicit TagLookup(std::string_view tag) : tag_(tag) {}
    engine::Object* find(const engine::Engine& e);

private:
    std::string_view tag_;
    engine::ObjectRef last_;
};

// A uniform pick by index from 0 to size - 1; an empty list (a scene error) gives nullptr and one log
// line naming the component and field.
const std::string* random_entry(engine::Component& who, const std::vector<std::string>& list, std::string_view field,
                                engine::FaultLog& faults);

// The current state of the animator is `state` and has not finished its first play.
bool state_in_first_play(const engine::anim::Animator* anim, std::string_view state);

// A cross-fade that logs (once) instead of failing when the animator is missing.
void fade_to(engine::Component& who, engine::anim::Animator* anim, const std::string* state, float duration,
             engine::FaultLog& faults);

// The state of one following figure that the tick reads and writes.
struct Follower {
    engine::Component& who;
    engine::anim::Animator* anim;
    float reactiveDistance;
    float attackingDistance;
    const std::vector<std::string>& idleAnimations;
    const std::vector<std::string>& tauntAnimations;
    bool isFired;
};

// One tick of LookAt: face the car, then the taunt or idle decision with its three stored keys
// ("AnimationIdle", "TauntAnimation" and "Animation", each followed by the figure's object name).
// Faults go to the figure's own log, the one its routines use, so each is logged once.
void follow_tick(const Follower& f, TagLookup& car, engine::FaultLog& faults);

// The three keys cleared when a figure first starts.
void reset_keys(const engine::Object& figure);

// Distance from the figure to the car, or a negative value when there is no car.
float distance_to(const engine::Object& from, const engine::Object* car);

}  // namespace game::characters
