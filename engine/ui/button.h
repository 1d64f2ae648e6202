// A pressable UI element whose click runs the handlers bound in content or added by code.
#pragma once

#include "engine/core/reflection.h"
#include "engine/ui/selectable.h"

namespace engine::ui {

class Button : public Selectable {
public:
    EventList on_click;

    // Runs the click handlers if the button is interactable; false (nothing run) otherwise.
    // The dispatcher calls it on a release over the button; scenarios call it directly.
    bool click();

    static void register_type(TypeRegistry& types);
};

}  // namespace engine::ui
