// Only the marker's own renderer is switched off; the object stays, since riders steer by it.
#include "game/setpieces/Waypoint.h"

#include "engine/core/object.h"
#include "engine/render/scene_components.h"

namespace game {

void Waypoint::register_type(engine::TypeRegistry& types) { types.add<Self>(type_name); }

void Waypoint::on_start() {
    if (auto* r = object().get_component<engine::render::MeshRenderer>()) r->set_enabled(false);
}

}  // namespace game
