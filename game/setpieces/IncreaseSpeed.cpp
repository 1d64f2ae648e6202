// The button reacts to the body tagged "Player", not to the car body "Playercar".
#include "game/setpieces/IncreaseSpeed.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "game/setpieces/setpiece_support.h"

namespace game {

void IncreaseSpeed::on_start() {
    if (!NosButton) NosButton = engine().find_by_name("NosButton", true);
}

void IncreaseSpeed::on_trigger_enter(const engine::Contact& c) {
    if (!c.other || !c.other->compare_tag("Player")) return;
    if (!NosButton) {
        faults_.report_empty(*this, "NosButton");
        return;
    }
    NosButton->set_active(increaseSpeed);
}

void IncreaseSpeed::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(increaseSpeed)
        .HR_FIELD(NosButton);
}

}  // namespace game
