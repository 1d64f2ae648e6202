// A shown notice goes away by itself.
#include "game/play/HideObject.h"

#include "engine/core/object.h"

namespace game {

void HideObject::on_enable() { call_later("HideThis", static_cast<double>(time)); }

void HideObject::HideThis() { object().set_active(false); }

}  // namespace game
