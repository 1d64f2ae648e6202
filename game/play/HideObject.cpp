// A shown notice goes away by itself.
#include "game/play/HideObject.h"

#include "engine/core/object.h"
#include "engine/core/reflection.h"

namespace game {

void HideObject::on_enable() { call_later("HideThis", static_cast<double>(time)); }

void HideObject::HideThis() { object().set_active(false); }

void HideObject::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(time)
        .HR_METHOD(HideThis);
}

}  // namespace game
