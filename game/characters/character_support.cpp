// The follow tick is the heart of every spectator: it runs once a real second for each figure that
// has seen the car, so it reads and writes only the three keys of its own figure.
#include "game/characters/character_support.h"

#include <spdlog/spdlog.h>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "game/state/keys.h"
#include "game/state/prefs.h"

namespace game::characters {

// Gives the crowd figures their shared steps: finding the car, picking an animation name, fading
// to it and deciding between taunt and idle. follow_tick ties them together: it looks up the car,
// measures the distance, turns the figure and, when the stored keys allow it, passes a random
// entry to fade_to. Those keys carry the decision from one tick to the next, so reset_keys has to
// clear them when a figure starts. Missing cars, lists and animators end in a log report and an
// early return.
engine::Object* TagLookup::find(const engine::Engine& e) {
    if (engine::Object* o = last_.get(); o && o->active_in_hierarchy() && o->compare_tag(tag_)) return o;
    engine::Object* found = e.find_by_tag(tag_);
    // A failed search stores null, so the next call searches the scene again and picks up a car
    // that appears later.
    last_ = found;
    return found;
}

const std::string* random_entry(engine::Component& who, const std::vector<std::string>& list, std::string_view field,
                                engine::FaultLog& faults) {
    if (list.empty()) {
        faults.report(who, "'" + std::string(field) + "' holds no animation name; nothing is played");
        return nullptr;
    }
    // The upper bound is left out of the draw, so a list of 3 gives index 0, 1 or 2. The pointer
    // refers into the caller's list and holds only while that list is unchanged.
    return &list[static_cast<size_t>(who.engine().random().range(0, static_cast<int>(list.size())))];
}

bool state_in_first_play(const engine::anim::Animator* anim, std::string_view state) {
    return anim && anim->current_state() == state && anim->normalized_time() < 1.0f;
}

void fade_to(engine::Component& who, engine::anim::Animator* anim, const std::string* state, float duration,
             engine::FaultLog& faults) {
    // A null name comes from random_entry, which has already reported the empty list, so nothing
    // is logged here.
    if (!state) return;
    if (!anim) {
        // One line for the figure, whichever animation found it missing first.
        faults.report(who, "the figure has no Animator; its animations are not played");
        return;
    }
    anim->cross_fade(*state, duration);
}

float distance_to(const engine::Object& from, const engine::Object* car) {
    // No real distance is negative, so callers can tell a missing car from one at distance 0.
    if (!car) return -1.0f;
    return glm::distance(car->position(), from.position());
}

void follow_tick(const Follower& f, TagLookup& lookup, engine::FaultLog& faults) {
    engine::Object& self = f.who.object();
    engine::Object* car = lookup.find(f.who.engine());
    if (!car) {
        faults.report(f.who, "no active object tagged \"Player\" to follow", spdlog::level::warn);
        return;
    }
    const float d = distance_to(self, car);
    // At distance 0 there is no direction to look in, so the figure keeps its heading.
    if (d > 0.0f) self.look_at(car->position());
    // A fired figure still turns with the car but makes no more taunt or idle decisions.
    if (f.isFired) return;

    const std::string& name = self.name();
    // The keys are told apart by object name alone, so figures need distinct names to keep
    // separate state.
    const auto animation = keys::Animation(name);
    const auto taunt_flag = keys::TauntAnimation(name);
    const auto idle_flag = keys::AnimationIdle(name);

    const char* reaction = nullptr;
    const BuiltKey<int32_t>* flag = nullptr;
    const std::vector<std::string>* list = nullptr;
    // Both bounds are strict. With reactive 30 and attacking 7, a car at 20 brings a taunt, one at
    // 40 an idle, and one at 5 or exactly 30 neither.
    if (d < f.reactiveDistance && d > f.attackingDistance) {
        // A taunt already in its first play, such as the one AIRoutine starts, is recorded so that
        // the test below does not fade to another on top of it.
        for (const std::string& n : f.tauntAnimations)
            if (state_in_first_play(f.anim, n)) write(animation, "taunt");
        reaction = "taunt";
        flag = &taunt_flag;
        list = &f.tauntAnimations;
    } else if (d > f.reactiveDistance) {
        // Cleared while the car is out of range, so that its next approach can bring a new taunt.
        write(taunt_flag, 0);
        for (const std::string& n : f.idleAnimations)
            if (state_in_first_play(f.anim, n)) write(animation, "idle");
        reaction = "idle";
        flag = &idle_flag;
        list = &f.idleAnimations;
    } else {
        return;  // within attacking range, or exactly at the reactive distance
    }

    // Both tests must pass, or the fade would restart on every tick. With an empty key and flag 0,
    // a car at 20 writes 1 and "taunt" and fades; the next tick at 20 finds "taunt" stored and
    // does nothing.
    if (read(animation) != reaction && read(*flag) == 0) {
        write(*flag, 1);
        write(animation, reaction);
        const char* field = list == &f.tauntAnimations ? "tauntAnimations" : "idleAnimations";
        fade_to(f.who, f.anim, random_entry(f.who, *list, field, faults), k_reaction_fade, faults);
    }
}

void reset_keys(const engine::Object& figure) {
    write(keys::AnimationIdle(figure.name()), 0);
    write(keys::TauntAnimation(figure.name()), 0);
    // The empty text matches neither "taunt" nor "idle", so the first reaction of either kind can
    // pass the test in follow_tick.
    write(keys::Animation(figure.name()), "");
}

}  // namespace game::characters
