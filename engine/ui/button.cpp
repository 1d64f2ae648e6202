// Button clicks.
#include "engine/ui/button.h"

#include <spdlog/spdlog.h>

namespace engine::ui {

bool Button::click() {
    if (!is_interactable()) {
        spdlog::debug("{}: click ignored, the button is not interactable", describe());
        return false;
    }
    // An empty on_click still gives true: the result means the click was accepted, not that a
    // handler ran.
    on_click.invoke();
    return true;
}

void Button::register_type(TypeRegistry& types) {
    // Renaming a C++ member leaves these registered name strings unchanged.
    types.add<Button, Selectable>("Button").field("on_click", &Button::on_click).method("click", &Button::click);
}

}  // namespace engine::ui
