// Sprite names for content and code.
#include "engine/ui/sprite.h"

namespace engine::ui {

// Converts between sprites and their content names through one table indexed by enum value, so the
// table must keep the enum's order; out-of-range values read as "rect".
std::string_view sprite_name(Sprite s) {
    const auto& names = EnumNames<Sprite>::names;
    const auto i = static_cast<size_t>(s);
    return i < names.size() ? names[i] : std::string_view("rect");
}

std::optional<Sprite> sprite_from_name(std::string_view name) {
    const auto& names = EnumNames<Sprite>::names;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<Sprite>(i);
    return std::nullopt;
}

}  // namespace engine::ui
