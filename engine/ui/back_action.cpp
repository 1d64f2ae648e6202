// Back-key bindings of panels.
#include "engine/ui/back_action.h"

namespace engine::ui {

void BackAction::register_type(TypeRegistry& types) {
    types.add<BackAction>("BackAction").field("on_back", &BackAction::on_back);
}

}  // namespace engine::ui
