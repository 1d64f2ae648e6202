// The collider base: enabling and disabling tell PhysicsSystem to build or drop the body.
#include "engine/physics/collider.h"

#include "engine/physics/physics_support.h"

namespace engine::physics {

using support::system_of;

BodyId Collider::body() const {
    if (PhysicsSystem* sys = system_of(*this)) sys->sync_bodies();
    return body_;
}
void Collider::on_enable() {
    if (PhysicsSystem* sys = system_of(*this)) sys->component_enabled(*this);
}
void Collider::on_disable() {
    if (PhysicsSystem* sys = system_of(*this)) sys->component_disabled(*this);
}
void Collider::on_destroy() {
    if (PhysicsSystem* sys = system_of(*this)) sys->component_disabled(*this);
}

}  // namespace engine::physics
