// A draggable value in a range (volume, health bar), with change handlers and fill/handle visuals.
#pragma once

#include <array>
#include <string_view>

#include "engine/core/reflection.h"
#include "engine/ui/selectable.h"

namespace engine::ui {

enum class SliderDirection : uint8_t { left_to_right, right_to_left, bottom_to_top, top_to_bottom };

// The value always reads within [min_value, max_value] (rounded when whole_numbers is set), however
// it was written: content fields land in any order, so the rule is kept on reading as well as on
// every write. min_value above max_value gives a reversed range, as content sometimes uses.
class Slider : public Selectable {
public:
    float min_value = 0.0f;
    float max_value = 1.0f;
    bool whole_numbers = false;
    SliderDirection direction = SliderDirection::left_to_right;
    ObjectRef fill_rect;    // its Rect's anchors span from the start to the value
    ObjectRef handle_rect;  // its Rect's anchors sit at the value
    EventList on_value_changed;  // raised with the new value (a float) when it changes

    float value() const { return constrain(value_); }
    // Clamps; runs the change handlers only when the value actually changed.
    void set_value(float v);
    void set_value_without_notify(float v);
    // 0 at min_value, 1 at max_value.
    float normalized_value() const;
    void set_normalized_value(float t);
    // One keyboard or gamepad step: a whole number, else a tenth of the range. Negative steps down.
    void step(int steps);

    bool horizontal() const {
        return direction == SliderDirection::left_to_right || direction == SliderDirection::right_to_left;
    }
    // True when the value grows towards the left or the bottom of the screen.
    bool reversed() const {
        return direction == SliderDirection::right_to_left || direction == SliderDirection::top_to_bottom;
    }
    // Moves the fill and handle anchors to the current value.
    void sync_visuals() const;

    void on_enable() override { sync_visuals(); }

    static void register_type(TypeRegistry& types);

private:
    float constrain(float v) const;
    void write(float v, bool notify);

    float value_ = 0.0f;
};

}  // namespace engine::ui

template <>
struct engine::EnumNames<engine::ui::SliderDirection> {
    static constexpr std::array<std::string_view, 4> names{"left_to_right", "right_to_left", "bottom_to_top",
                                                           "top_to_bottom"};
};
