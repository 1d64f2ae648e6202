// Small helpers the physics components and the system share: finding the system, naming a component
// in messages, checking numbers from content.
#pragma once

#include <cmath>
#include <string>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/physics_types.h"

namespace engine::physics::support {

inline PhysicsSystem* system_of(const Component& c) { return c.engine().service<PhysicsSystem>(); }

// "/Path#Type" for content errors; components added from code have no registered type name.
inline std::string label(const Component& c, const char* fallback) {
    return c.object().path() + "#" + (c.type() ? c.type()->name : std::string(fallback));
}

inline bool finite(float v) { return std::isfinite(v); }
inline bool finite(const Vec3& v) { return finite(v.x) && finite(v.y) && finite(v.z); }

}  // namespace engine::physics::support
