// A moving body in the scene: its calls reach the body PhysicsSystem built for it, or do nothing while
// its object is inactive.
#include "engine/physics/rigidbody.h"

#include <spdlog/spdlog.h>

#include "engine/physics/physics_support.h"
#include "engine/physics/world.h"

namespace engine::physics {

using support::finite;
using support::label;
using support::system_of;

BodyId Rigidbody::body() const {
    if (PhysicsSystem* sys = system_of(*this)) sys->sync_bodies();
    return body_;
}

namespace {
// The Rigidbody's body in a form the calls below share: the system and a live id, or nothing.
struct Handle {
    World* world = nullptr;
    BodyId id;
    explicit operator bool() const { return world && world->is_valid(id); }
};
Handle handle(const Rigidbody& rb) {
    PhysicsSystem* sys = system_of(rb);
    if (!sys) return {};
    const BodyId id = rb.body();
    return Handle{&sys->world(), id};
}
}  // namespace

Vec3 Rigidbody::velocity() const {
    const Handle h = handle(*this);
    return h ? h.world->linear_velocity(h.id) : Vec3(0.0f);
}
void Rigidbody::set_velocity(const Vec3& v) {
    if (const Handle h = handle(*this)) h.world->set_linear_velocity(h.id, v);
}
Vec3 Rigidbody::angular_velocity() const {
    const Handle h = handle(*this);
    return h ? h.world->angular_velocity(h.id) : Vec3(0.0f);
}
void Rigidbody::set_angular_velocity(const Vec3& v) {
    if (const Handle h = handle(*this)) h.world->set_angular_velocity(h.id, v);
}
// The flag setters only change the fields: the system brings them to the body before the next step,
// and at once here so a call straight after (an impulse) sees the new motion.
void Rigidbody::set_kinematic(bool kinematic) {
    is_kinematic = kinematic;
    if (PhysicsSystem* sys = system_of(*this)) sys->sync_bodies();
    if (body_.valid())
        if (PhysicsSystem* sys = system_of(*this)) {
            sys->world().set_kinematic(body_, kinematic);
            sys->rigidbody_field_given(*this, PhysicsSystem::GivenField::kinematic);
        }
}
void Rigidbody::set_use_gravity(bool on) {
    use_gravity = on;
    if (const Handle h = handle(*this)) {
        h.world->set_use_gravity(h.id, on);
        system_of(*this)->rigidbody_field_given(*this, PhysicsSystem::GivenField::gravity);
    }
}
void Rigidbody::set_mass(float m) {
    if (!finite(m) || m <= 0.0f) {
        spdlog::error("{}: mass {} ignored, it must be above 0", label(*this, "Rigidbody"), m);
        return;
    }
    mass = m;
    if (const Handle h = handle(*this)) {
        h.world->set_mass(h.id, m);
        system_of(*this)->rigidbody_field_given(*this, PhysicsSystem::GivenField::mass);
    }
}
void Rigidbody::set_drag(float d) {
    if (!finite(d) || d < 0.0f) {
        spdlog::error("{}: drag {} ignored, it must be 0 or more", label(*this, "Rigidbody"), d);
        return;
    }
    drag = d;
    if (const Handle h = handle(*this)) {
        h.world->set_drag(h.id, d);
        system_of(*this)->rigidbody_field_given(*this, PhysicsSystem::GivenField::drag);
    }
}
void Rigidbody::add_force(const Vec3& force, ForceMode mode) {
    if (const Handle h = handle(*this)) h.world->add_force(h.id, force, mode);
}
void Rigidbody::add_force_at(const Vec3& force, const Vec3& point, ForceMode mode) {
    if (const Handle h = handle(*this)) h.world->add_force_at(h.id, force, point, mode);
}
void Rigidbody::add_explosion_force(float force, const Vec3& centre, float radius, float upwards, ForceMode mode) {
    if (const Handle h = handle(*this)) h.world->add_explosion_force(h.id, force, centre, radius, upwards, mode);
}
bool Rigidbody::is_sleeping() const {
    const Handle h = handle(*this);
    return h && h.world->is_sleeping(h.id);
}
void Rigidbody::wake_up() {
    // A zero push wakes a dynamic body and changes nothing else.
    if (const Handle h = handle(*this)) h.world->add_force(h.id, Vec3(0.0f), ForceMode::impulse);
}
void Rigidbody::set_pose(const Vec3& position, const Quat& rotation) {
    object().set_pose(position, rotation);
    PhysicsSystem* sys = system_of(*this);
    if (!sys) return;
    sys->rigidbody_pose_set(*this);
}

void Rigidbody::on_enable() {
    if (PhysicsSystem* sys = system_of(*this)) sys->component_enabled(*this);
}
void Rigidbody::on_disable() {
    if (PhysicsSystem* sys = system_of(*this)) sys->component_disabled(*this);
}
void Rigidbody::on_destroy() {
    if (PhysicsSystem* sys = system_of(*this)) sys->component_disabled(*this);
}

}  // namespace engine::physics
