// Reads "TotalCash" into the Text on the same object.
#include "game/play/ShowBalance.h"

#include <string>

#include "engine/core/object.h"
#include "engine/ui/text.h"
#include "game/state/prefs.h"

namespace game {

void ShowBalance::on_enable() {
    if (auto* t = object().get_component<engine::ui::Text>()) t->set_text(std::to_string(prefs().get_int("TotalCash", 0)));
}

}  // namespace game
