// Image fill and sprite rules.
#include "engine/ui/image.h"

#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/core/object.h"

namespace engine::ui {

namespace {
// Keeps the fill fraction within 0..1 on both sides: the setter clamps before storing, and the
// getter clamps again because registration exposes the raw field, which can be written without the
// setter. Choosing a sprite by name goes through a lookup first, so a failed one changes nothing.
float clamp_fill(float v) {
    // NaN fails both comparisons below and would pass through unchanged, so it becomes an empty
    // fill here.
    if (std::isnan(v)) return 0.0f;
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}
}  // namespace

float Image::fill_amount() const { return clamp_fill(fill_amount_); }

void Image::set_fill_amount(float amount) { fill_amount_ = clamp_fill(amount); }

bool Image::set_sprite(std::string_view name) {
    const auto s = sprite_from_name(name);
    if (!s) {
        spdlog::warn("{}: no sprite named \"{}\"", describe(), name);
        return false;
    }
    sprite = *s;
    return true;
}

void Image::register_type(TypeRegistry& types) {
    types.add<Image>("Image")
        .field("colour", &Image::colour)
        .field("sprite", &Image::sprite)
        .field("fill_method", &Image::fill_method)
        .field("fill_amount", &Image::fill_amount_)
        .field("raycast_target", &Image::raycast_target)
        .method("set_fill_amount", &Image::set_fill_amount);
}

}  // namespace engine::ui
