// The signs stay up once shown.
#include "game/setpieces/spritesactive.h"

namespace game {

void spritesactive::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name).HR_FIELD(arr1).HR_FIELD(arr2).HR_FIELD(arr3);
}

// Both callers come through here, so the three signs change state together.
void spritesactive::show(bool on) {
    set_object_active(*this, arr1, "arr1", on, faults_);
    set_object_active(*this, arr2, "arr2", on, faults_);
    set_object_active(*this, arr3, "arr3", on, faults_);
}

// Hides the signs whatever state the scene gave them; later calls pass true only.
void spritesactive::on_start() { show(false); }

void spritesactive::on_trigger_enter(const engine::Contact& c) {
    if (is_car(c)) show(true);
}

}  // namespace game
