// What buttons and sliders share: the interactable flag, pointer and focus state, and state colours.
#pragma once

#include "engine/core/component.h"
#include "engine/core/refs.h"

namespace engine {
class TypeRegistry;
}

namespace engine::ui {

class Image;

// The state colour multiplies the target image's colour, like a tint: content keeps authoring the
// image's own colour, and a locked button dims whatever it shows.
class Selectable : public Component {
public:
    bool interactable = true;
    ComponentRef<Image> target_image;  // empty: the image on this object, if any
    Vec4 normal_colour{1.0f};
    Vec4 hover_colour{0.96f, 0.96f, 0.96f, 1.0f};
    Vec4 pressed_colour{0.78f, 0.78f, 0.78f, 1.0f};
    Vec4 disabled_colour{0.5f, 0.5f, 0.5f, 0.55f};  // greyed and see-through: plainly not pressable
    // Where keyboard and gamepad focus starts when this element's screen shows, instead of the
    // element nearest the top-left (which on most screens is the back button). A marked element
    // takes the focus as soon as it shows, unless the pointer is in use.
    bool focus_first = false;

    void set_interactable(bool value) { interactable = value; }
    // The flag, an enabled component and an object active in the scene: what presses and focus need.
    bool is_interactable() const;

    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }
    bool has_focus() const { return focused_; }
    Vec4 state_colour() const;
    Image* target() const;
    // Pushes the state colour into the target image's tint.
    void apply_tint() const;

    // Set by the UI system's dispatcher.
    void set_pointer_state(bool hovered, bool pressed);
    void set_focus(bool focused) { focused_ = focused; }

    void on_disable() override;

    static void register_type(TypeRegistry& types);

private:
    bool hovered_ = false;
    bool pressed_ = false;
    bool focused_ = false;
};

}  // namespace engine::ui
