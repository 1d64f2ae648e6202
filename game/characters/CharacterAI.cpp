// The thrower's routine: wait for the car, pick the object up and taunt, wait for it to come very
// near, then start the throw; the throw animation itself lets go of the object through Throwing.
#include "game/characters/CharacterAI.h"

#include <glm/geometric.hpp>
#include <spdlog/spdlog.h>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/scene_physics.h"

namespace game {

using namespace characters;

// Runs a figure that idles until the car comes near, then taunts, takes an object in hand and
// throws it. on_start plays an idle and starts AIRoutine, which waits on two distances in turn;
// after the first, LookAt runs beside it for the rest of the time. The routine only starts the
// throw animation: the release happens in Throwing, which works on the clone that pick_up_object
// left in the hand. Missing scene data is reported, and the step that needs it is skipped.
void CharacterAI::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name)
        .HR_FIELD(reactiveDistance)
        .HR_FIELD(attackingDistance)
        .HR_FIELD(throwPower)
        .HR_FIELD(objectTransform)
        .HR_FIELD(objectsToBeThrown)
        .HR_FIELD(idleAnimations)
        .HR_FIELD(tauntAnimations)
        .HR_FIELD(throwAnimations)
        .HR_FIELD(victoryAnimations)
        .HR_FIELD(isFired)
        .HR_FIELD(clone)
        .HR_METHOD(Throwing)
        .HR_METHOD(PlayIdleAnimations)
        .HR_METHOD(PlayVictoryAnimations);
}

void CharacterAI::on_create() { animController = object().get_component<engine::anim::Animator>(); }

void CharacterAI::on_start() {
    if (const std::string* idle = random_entry(*this, idleAnimations, "idleAnimations", faults_)) {
        // The first idle starts at once without a blend; later animation changes go through
        // fade_to with a fade time.
        if (animController) animController->play(*idle);
        else fade_to(*this, nullptr, idle, 0.0f, faults_);
    }
    start_routine(AIRoutine());
    reset_keys(object());
}

float CharacterAI::car_distance() { return distance_to(object(), car_.find(engine())); }

engine::Routine CharacterAI::AIRoutine() {
    isFired = false;
    // A negative distance means there is no car to measure to, and it must be ruled out because it
    // would pass the "less than" test. With reactiveDistance 30, values of -1 and 30 keep waiting
    // and 29.9 goes on.
    co_await engine::wait_until([this] {
        const float d = car_distance();
        return d >= 0.0f && d < reactiveDistance;
    });
    // LookAt loops without end, so it is started as a separate routine; awaiting it here would
    // mean the throw is never reached.
    start_routine(LookAt());
    fade_to(*this, animController, random_entry(*this, tauntAnimations, "tauntAnimations", faults_),
            k_reaction_fade, faults_);
    // The object has to be in the hand before the throw animation starts, because Throwing only
    // releases what is already there.
    pick_up_object();
    // With attackingDistance left at 0 this condition can never hold, so the throw does not start.
    co_await engine::wait_until([this] {
        const float d = car_distance();
        return d >= 0.0f && d < attackingDistance;
    });
    fade_to(*this, animController, random_entry(*this, throwAnimations, "throwAnimations", faults_), k_throw_fade,
            faults_);
}

// Each early return leaves clone as it was, so on a first pick-up Throwing later finds an empty
// hand and reports it.
void CharacterAI::pick_up_object() {
    if (!objectTransform) {
        faults_.report(*this, "field 'objectTransform' is empty; nothing is picked up");
        return;
    }
    if (objectsToBeThrown.empty()) {
        faults_.report(*this, "'objectsToBeThrown' holds nothing; nothing is picked up");
        return;
    }
    // The check for an empty list must come first, since an empty list has no valid index to draw.
    const auto pick = static_cast<size_t>(engine().random().range(0, static_cast<int>(objectsToBeThrown.size())));
    engine::Object* original = objectsToBeThrown[pick].get();
    if (!original) {
        spdlog::error("{}: 'objectsToBeThrown' entry {} is empty; nothing is picked up", describe(), pick);
        return;
    }
    engine::Object& hand = *objectTransform;
    engine::Object& copy = engine().clone(*original, hand.position(), hand.rotation(), &hand);
    // Templates wait inactive in the scene; the copy in the hand is the one that shows.
    copy.set_active(true);
    clone = copy;
    copy.set_pose(hand.position(), hand.rotation());
    auto& body = copy.add_component<engine::physics::Rigidbody>();
    body.set_mass(k_thrown_mass);
    // A kinematic body ignores forces, so the object stays with the hand until Throwing turns
    // physics back on.
    body.set_kinematic(true);
    body.set_use_gravity(false);
}

// clone stays set after the release, so another call brings the same object back to the hand point
// and throws it again.
void CharacterAI::Throwing() {
    engine::Object* held = clone.get();
    if (!held || !objectTransform) {
        faults_.report(*this, "Throwing with nothing in the hand");
        return;
    }
    // The object is put exactly on the hand point before it is detached, so the flight starts from
    // there.
    held->set_pose(objectTransform->position(), objectTransform->rotation());
    held->detach();
    auto* body = held->get_component<engine::physics::Rigidbody>();
    if (body) {
        body->set_kinematic(false);
        body->set_use_gravity(true);
        // Carried by the hand the body had no motion of its own: it leaves with the throw alone.
        body->set_velocity(engine::Vec3(0.0f));
        body->set_angular_velocity(engine::Vec3(0.0f));
    }
    // Without a target the object is still released and simply falls, as gravity is already on.
    engine::Object* target = target_.find(engine());
    if (!target) {
        faults_.report(*this, "no active object tagged \"Target\" to throw at");
    } else if (body) {
        const engine::Vec3 to = target->position() - held->position();
        // Normalizing a zero vector gives no valid direction, hence the length check. Distance
        // does not affect the strength: a throwPower of 1000 with a smoothed frame time of 0.02
        // gives an impulse of 20, which at mass 1 adds a speed of 20.
        if (glm::dot(to, to) > 0.0f)
            body->add_impulse(glm::normalize(to) * throwPower * time().smooth_delta_time);
    }
    isFired = true;
}

engine::Routine CharacterAI::LookAt() {
    // One tick a real second: the wait is the time scale in game seconds.
    for (;;) {
        // The follower is put together again on each tick, so it takes the current isFired and
        // distances.
        follow_tick(Follower{*this, animController, reactiveDistance, attackingDistance, idleAnimations,
                             tauntAnimations, isFired},
                    car_, faults_);
        // The time scale is read again each round. At a scale of 0.5 the wait is 0.5 game seconds,
        // which last one real second.
        co_await engine::wait_seconds(engine().time_scale());
    }
}

bool CharacterAI::isPlaying(engine::anim::Animator* anim, std::string_view stateName) const {
    return state_in_first_play(anim, stateName);
}

void CharacterAI::PlayIdleAnimations() {
    fade_to(*this, animController, random_entry(*this, idleAnimations, "idleAnimations", faults_),
            k_reaction_fade, faults_);
    // This removes the whole figure, not just this component, so its routines end with it.
    destroy(object(), k_idle_destroy_delay);
}

void CharacterAI::PlayVictoryAnimations() {
    fade_to(*this, animController, random_entry(*this, victoryAnimations, "victoryAnimations", faults_),
            k_reaction_fade, faults_);
}

}  // namespace game
