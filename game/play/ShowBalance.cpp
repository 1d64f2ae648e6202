// Reads "TotalCash" into the Text on the same object.
#include "game/play/ShowBalance.h"

#include <string>

#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "engine/ui/text.h"
#include "game/state/prefs.h"

namespace game {

void ShowBalance::on_enable() {
    if (auto* t = object().get_component<engine::ui::Text>()) t->set_text(std::to_string(read(keys::TotalCash)));
}

void ShowBalance::register_type(engine::TypeRegistry& types) {
    types.add<Self>();
}

}  // namespace game
