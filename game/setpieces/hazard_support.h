// Helpers the trigger hazards, escorts and props share: telling the car apart, switching bodies,
// animators and effects on the objects a set piece drives; a broken reference is logged once through
// the piece's engine::FaultLog.
#pragma once

#include <string_view>

#include "engine/core/component.h"
#include "engine/core/fault_log.h"
#include "engine/core/refs.h"

namespace engine {
class Object;
}
namespace engine::physics {
class Rigidbody;
}
namespace engine::anim {
class Animator;
}
namespace engine::fx {
class ParticleSystem;
}

namespace game {

// The player's car body carries this tag; every hazard compares it exactly.
inline constexpr std::string_view k_car_tag = "Playercar";

bool is_car(const engine::Contact& c);

// The piece a field points at, or nullptr after logging what is missing.
engine::physics::Rigidbody* body_of(const engine::Component& who, const engine::ObjectRef& o, std::string_view field,
                                    engine::FaultLog& faults);
engine::anim::Animator* animator_of(const engine::Component& who, const engine::ObjectRef& o, std::string_view field,
                                    engine::FaultLog& faults);

void set_gravity(const engine::Component& who, const engine::ObjectRef& o, std::string_view field, bool on,
                 engine::FaultLog& faults);
void set_kinematic(const engine::Component& who, const engine::ObjectRef& o, std::string_view field, bool on,
                   engine::FaultLog& faults);
void set_animator_enabled(const engine::Component& who, const engine::ObjectRef& o, std::string_view field, bool on,
                          engine::FaultLog& faults);
void set_object_active(const engine::Component& who, const engine::ObjectRef& o, std::string_view field, bool on,
                       engine::FaultLog& faults);

void play_effect(const engine::Component& who, const engine::ComponentRef<engine::fx::ParticleSystem>& fx,
                 std::string_view field, engine::FaultLog& faults);
void stop_effect(const engine::Component& who, const engine::ComponentRef<engine::fx::ParticleSystem>& fx,
                 std::string_view field, engine::FaultLog& faults);

// Lets go of `parent`'s first child, which keeps its world pose. A parent with no child left logs
// that and changes nothing. Returns the child let go of.
engine::Object* release_first_child(const engine::Component& who, const engine::ObjectRef& parent,
                                    std::string_view field, engine::FaultLog& faults);

}  // namespace game
