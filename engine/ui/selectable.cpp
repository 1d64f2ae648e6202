// Shared state of pressable UI elements.
#include "engine/ui/selectable.h"

#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "engine/ui/image.h"

namespace engine::ui {

bool Selectable::is_interactable() const {
    return interactable && !is_destroyed() && is_active_and_enabled();
}

Vec4 Selectable::state_colour() const {
    if (!interactable) return disabled_colour;
    if (pressed_) return pressed_colour;
    // Keyboard focus shows like a hover, so a gamepad player sees the same feedback as a mouse user.
    if (hovered_ || focused_) return hover_colour;
    return normal_colour;
}

Image* Selectable::target() const {
    if (Image* i = target_image.get()) return i;
    return object().get_component<Image>();
}

void Selectable::apply_tint() const {
    if (Image* i = target()) i->tint = state_colour();
}

void Selectable::set_pointer_state(bool hovered, bool pressed) {
    hovered_ = hovered;
    pressed_ = pressed;
}

void Selectable::on_disable() {
    // A panel that closes under the pointer must not come back showing a stale press.
    hovered_ = pressed_ = focused_ = false;
    apply_tint();
}

void Selectable::register_type(TypeRegistry& types) {
    types.add<Selectable>("Selectable")
        .field("interactable", &Selectable::interactable)
        .field("target_image", &Selectable::target_image)
        .field("normal_colour", &Selectable::normal_colour)
        .field("hover_colour", &Selectable::hover_colour)
        .field("pressed_colour", &Selectable::pressed_colour)
        .field("disabled_colour", &Selectable::disabled_colour)
        .field("focus_first", &Selectable::focus_first)
        .method("set_interactable", &Selectable::set_interactable);
}

}  // namespace engine::ui
