// Text fields for content.
#include "engine/ui/text.h"

namespace engine::ui {

// Pairs each name that content may write with a Text member, and exposes set_text as a callable
// method; a member left out of this chain is not registered here.
void Text::register_type(TypeRegistry& types) {
    types.add<Text>("Text")
        .field("text", &Text::text)
        .field("font_size", &Text::font_size)
        .field("colour", &Text::colour)
        .field("h_align", &Text::h_align)
        .field("v_align", &Text::v_align)
        .field("outline", &Text::outline)
        .field("outline_colour", &Text::outline_colour)
        .field("outline_width", &Text::outline_width)
        .field("bold", &Text::bold)
        .field("raycast_target", &Text::raycast_target)
        .field("run_in", &Text::run_in)
        .field("line_height", &Text::line_height)
        .method("set_text", &Text::set_text);
}

}  // namespace engine::ui
