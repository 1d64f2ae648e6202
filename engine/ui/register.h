// Registers the UI component types with their fields and methods, so content can build panels and HUDs.
#pragma once

namespace engine {
class TypeRegistry;
}

namespace engine::ui {

// Canvas, Rect, Image, Text, Selectable, Button, Slider, BackAction.
void register_ui_types(TypeRegistry& types);

}  // namespace engine::ui
