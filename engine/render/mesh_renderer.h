// Drawing an object's mesh as a scene component: tint, shininess and material.
#pragma once

#include <array>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
template <class E>
struct EnumNames;
}

namespace engine::render {

enum class MaterialKind { lit = 0, unlit = 1, water = 2, road = 3, emissive = 4 };

// Draws the MeshFilter of its object.
class MeshRenderer : public Component {
public:
    Vec4 tint{1.0f};
    float shininess = 0.0f;
    MaterialKind material = MaterialKind::lit;
    bool cast_shadows = true;
};

}  // namespace engine::render

template <>
struct engine::EnumNames<engine::render::MaterialKind> {
    static constexpr std::array<std::string_view, 5> names{"lit", "unlit", "water", "road", "emissive"};
};
