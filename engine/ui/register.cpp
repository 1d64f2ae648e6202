// The UI module's one registration function.
#include "engine/ui/register.h"

#include "engine/core/reflection.h"
#include "engine/ui/back_action.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace engine::ui {

void register_ui_types(TypeRegistry& types) {
    Canvas::register_type(types);
    Rect::register_type(types);
    Image::register_type(types);
    Text::register_type(types);
    // Before Button and Slider, which take their shared fields from it.
    Selectable::register_type(types);
    Button::register_type(types);
    Slider::register_type(types);
    BackAction::register_type(types);
}

}  // namespace engine::ui
