// The taunter's routine stops once the car is within picking distance: it has nothing to pick up,
// and from then on only the follow ticks turn it and decide its taunts.
#include "game/characters/CharacterAITaunters.h"

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace game {

using namespace characters;

// Makes a figure idle until the car comes near, then taunt it and keep turning towards it.
// on_start draws the distances and starts AIRoutine, which waits for the car and then launches
// LookAt as a routine of its own, so the following goes on after AIRoutine ends. Both routines
// find the car through car_ and report through faults_. The two Play methods are registered for
// content and stand outside this loop.
void CharacterAITaunters::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name)
        .HR_FIELD(reactiveDistance)
        .HR_FIELD(pickingThingsDistance)
        .HR_FIELD(attackingDistance)
        .HR_FIELD(idleAnimations)
        .HR_FIELD(tauntAnimations)
        .HR_FIELD(victoryAnimations)
        .HR_FIELD(isFired)
        .HR_METHOD(PlayIdleAnimations)
        .HR_METHOD(PlayVictoryAnimations);
}

void CharacterAITaunters::on_create() { animController = object().get_component<engine::anim::Animator>(); }

void CharacterAITaunters::on_start() {
    // Integer draws leave out their upper bound.
    auto& rng = engine().random();
    // The draws replace whatever content stored in these fields. The ranges do not overlap, so
    // attacking (5 to 9) stays below picking (15 to 24) and picking below reactive (25 to 34).
    reactiveDistance = static_cast<float>(rng.range(k_reactive_min, k_reactive_max + 1));
    pickingThingsDistance = static_cast<float>(rng.range(k_picking_min, k_picking_max + 1));
    attackingDistance = static_cast<float>(rng.range(k_attacking_min, k_attacking_max + 1));
    if (const std::string* idle = random_entry(*this, idleAnimations, "idleAnimations", faults_)) {
        if (animController) animController->play(*idle);
        else fade_to(*this, nullptr, idle, 0.0f, faults_);
    }
    start_routine(AIRoutine());
    reset_keys(object());
}

float CharacterAITaunters::car_distance() { return distance_to(object(), car_.find(engine())); }

engine::Routine CharacterAITaunters::AIRoutine() {
    isFired = false;
    co_await engine::wait_until([this] {
        const float d = car_distance();
        // Without a car the distance is -1, which is below any range, so the lower test keeps the
        // figure from reacting to nothing.
        return d >= 0.0f && d < reactiveDistance;
    });
    start_routine(LookAt());
    // No stored key is written here; follow_tick recognises this taunt by the animator's current
    // state.
    fade_to(*this, animController, random_entry(*this, tauntAnimations, "tauntAnimations", faults_),
            k_reaction_fade, faults_);
    co_await engine::wait_until([this] {
        const float d = car_distance();
        return d >= 0.0f && d < pickingThingsDistance;
    });
}

engine::Routine CharacterAITaunters::LookAt() {
    for (;;) {
        // Built anew on each pass because isFired is copied by value and a kept Follower would
        // miss a change.
        follow_tick(Follower{*this, animController, reactiveDistance, attackingDistance, idleAnimations,
                             tauntAnimations, isFired},
                    car_, faults_);
        // The wait counts game seconds: at a time scale of 0.5 it is 0.5 game seconds, which last
        // one real second.
        co_await engine::wait_seconds(engine().time_scale());
    }
}

bool CharacterAITaunters::isPlaying(engine::anim::Animator* anim, std::string_view stateName) const {
    return state_in_first_play(anim, stateName);
}

void CharacterAITaunters::PlayIdleAnimations() {
    fade_to(*this, animController, random_entry(*this, idleAnimations, "idleAnimations", faults_),
            k_reaction_fade, faults_);
    // The whole object goes after the delay, not just this component, so calling this ends the
    // figure.
    destroy(object(), k_idle_destroy_delay);
}

void CharacterAITaunters::PlayVictoryAnimations() {
    fade_to(*this, animController, random_entry(*this, victoryAnimations, "victoryAnimations", faults_),
            k_reaction_fade, faults_);
}

}  // namespace game
