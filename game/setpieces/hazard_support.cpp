// Shared helpers of the trigger hazards, escorts and props.
#include "game/setpieces/hazard_support.h"

#include <spdlog/spdlog.h>

#include "engine/anim/animator.h"
#include "engine/core/object.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/scene_physics.h"

namespace game {

using engine::physics::Rigidbody;

// The null test has to come first, because a contact may carry no other object and the tag
// comparison would dereference it.
bool is_car(const engine::Contact& c) { return c.other && c.other->compare_tag(k_car_tag); }

namespace {

// Bottom of the lookup chain: part_of builds on it, and body_of and animator_of build on part_of.
// The pointer is borrowed from the reference, so callers must not delete it.
engine::Object* object_of(const engine::Component& who, const engine::ObjectRef& o, std::string_view field,
                          engine::FaultLog& faults) {
    if (o) return o.get();
    faults.report_empty(who, field);
    return nullptr;
}

// Separates two faults: an empty field is reported by object_of, an object without the component
// is reported here. The text in `what` only names the component in that report and is not checked
// against T, so keep the two in step by hand.
template <class T>
T* part_of(const engine::Component& who, const engine::ObjectRef& o, std::string_view field, engine::FaultLog& faults,
           std::string_view what) {
    engine::Object* obj = object_of(who, o, field, faults);
    if (!obj) return nullptr;
    if (T* t = obj->get_component<T>()) return t;
    faults.report_lacking(who, field, *obj, what);
    return nullptr;
}

}  // namespace

// Null means the fault has already gone to `faults`, so set_gravity and set_kinematic can skip the
// body without reporting again.
Rigidbody* body_of(const engine::Component& who, const engine::ObjectRef& o, std::string_view field,
                   engine::FaultLog& faults) {
    return part_of<Rigidbody>(who, o, field, faults, "Rigidbody");
}

engine::anim::Animator* animator_of(const engine::Component& who, const engine::ObjectRef& o, std::string_view field,
                                    engine::FaultLog& faults) {
    return part_of<engine::anim::Animator>(who, o, field, faults, "Animator");
}

void set_gravity(const engine::Component& who, const engine::ObjectRef& o, std::string_view field, bool on,
                 engine::FaultLog& faults) {
    if (Rigidbody* b = body_of(who, o, field, faults)) {
        b->set_use_gravity(on);
        // A body that has come to rest needs waking for the restored gravity to move it; switching
        // gravity off needs no such push.
        if (on) b->wake_up();
    }
}

void set_kinematic(const engine::Component& who, const engine::ObjectRef& o, std::string_view field, bool on,
                   engine::FaultLog& faults) {
    if (Rigidbody* b = body_of(who, o, field, faults)) {
        b->set_kinematic(on);
        // The condition is the reverse of the one in set_gravity: here it is `false` that hands
        // the body back to the simulation, so that is when it is woken.
        if (!on) b->wake_up();
    }
}

void set_animator_enabled(const engine::Component& who, const engine::ObjectRef& o, std::string_view field, bool on,
                          engine::FaultLog& faults) {
    if (auto* a = animator_of(who, o, field, faults)) a->set_enabled(on);
}

void set_object_active(const engine::Component& who, const engine::ObjectRef& o, std::string_view field, bool on,
                       engine::FaultLog& faults) {
    // Works on the object itself, so it needs no component and an empty field is the only fault it
    // can report.
    if (engine::Object* obj = object_of(who, o, field, faults)) obj->set_active(on);
}

void play_effect(const engine::Component& who, const engine::ComponentRef<engine::fx::ParticleSystem>& fx,
                 std::string_view field, engine::FaultLog& faults) {
    // The reference already points at the effect, so there is no component lookup and only an
    // empty reference to report.
    if (fx) fx->play();
    else faults.report_empty(who, field);
}

void stop_effect(const engine::Component& who, const engine::ComponentRef<engine::fx::ParticleSystem>& fx,
                 std::string_view field, engine::FaultLog& faults) {
    if (fx) fx->stop();
    else faults.report_empty(who, field);
}

engine::Object* release_first_child(const engine::Component& who, const engine::ObjectRef& parent,
                                    std::string_view field, engine::FaultLog& faults) {
    engine::Object* p = object_of(who, parent, field, faults);
    if (!p) return nullptr;
    // Child 0 is read afresh on each call, and detaching removes it from the parent. With children
    // A and B, the first call frees A, the second frees B, and a third logs the warning and
    // returns null.
    engine::Object* child = p->child(0);
    if (!child) {
        // Logged every time: each empty release is a step of the set piece that did not happen.
        spdlog::warn("{}: '{}' ({}) has no child left to let go of", who.describe(), field, p->path());
        return nullptr;
    }
    child->detach();
    return child;
}

}  // namespace game
