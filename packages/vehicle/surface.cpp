// Ground kinds and the Surface component.
#include "packages/vehicle/surface.h"

#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/core/object.h"
#include "engine/core/reflection.h"

namespace pkg::vehicle {

std::optional<SurfaceFeel> surface_feel(std::string_view kind) {
    // Grip multiplies the tyre friction; drag is the rolling resistance on top of the car's own (see
    // docs/content.md for the force it makes), none on a road. Picked so that a car on grass tops out near 80 km/h, on snow near 65 and in
    // sand near 40, and corners on them with less grip than on tarmac.
    struct Row {
        std::string_view kind;
        SurfaceFeel feel;
    };
    static constexpr Row rows[] = {
        {"road", {1.0f, 0.0f}},  {"gravel", {0.8f, 0.05f}}, {"dirt", {0.85f, 0.06f}},
        {"grass", {0.7f, 0.10f}},  {"snow", {0.5f, 0.12f}},   {"sand", {0.65f, 0.18f}},
    };
    for (const Row& r : rows)
        if (r.kind == kind) return r.feel;
    return std::nullopt;
}

SurfaceFeel Surface::feel() const {
    SurfaceFeel f = surface_feel(kind).value_or(SurfaceFeel{});
    if (std::isfinite(grip) && grip >= 0.0f) f.grip = grip;
    if (std::isfinite(drag) && drag >= 0.0f) f.drag = drag;
    return f;
}

void Surface::on_create() {
    if (!surface_feel(kind) && !warned_) {
        warned_ = true;
        spdlog::error("{}: component Surface: field kind: \"{}\" is not one of road, grass, sand, snow, gravel, "
                      "dirt; it drives as road",
                      describe(), kind);
    }
    if (!std::isfinite(grip) || !std::isfinite(drag)) {
        spdlog::error("{}: component Surface: fields grip and drag must be numbers; the kind's values are used",
                      describe());
    }
}

const Surface* find_surface(const engine::Object* object) {
    for (const engine::Object* o = object; o; o = o->parent())
        if (const auto* s = o->get_component<Surface>()) return s;
    return nullptr;
}

void Surface::register_type(engine::TypeRegistry& types) {
    types.add<Self>().HR_FIELD(kind).HR_FIELD(grip).HR_FIELD(drag);
}

}  // namespace pkg::vehicle
