// What the renderer draws, as components: cameras, the sun, meshes. The render system walks the
// active scene each frame into a FrameData; headless runs skip drawing but keep every component.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/render/mesh_data.h"

namespace engine {
class TypeRegistry;
}

namespace engine::render {

// The active, enabled camera with the highest `priority` renders (ties: the latest enabled).
// Activating and deactivating camera objects switches views. Looks down its object's +Z.
class Camera : public Component {
public:
    int priority = 0;
    float fov = 60.0f;  // vertical, degrees
    float near_plane = 0.1f;
    float far_plane = 600.0f;
};

// The sun: its object's +Z is the way the light travels.
class Light : public Component {
public:
    Vec3 colour{1.0f, 0.96f, 0.88f};
    float intensity = 1.0f;
    bool shadows = true;
};

// The mesh of an object: a built-in shape made from `shape` and `size`, or one set at run time.
// Shapes: "box", "wedge", "cylinder", "cone", "sphere", "capsule", "plane", "torus", "tree", "rock",
// "barrel", "traffic_cone", "road", "checkpoint_arch", "finish_banner", "car_wheel", and parts of the
// composed models as "car:body", "car:cabin", "person:head", "person:torso", "person:arm_l",
// "person:arm_r", "person:leg_l", "person:leg_r", "helicopter:body", "helicopter:tail",
// "helicopter:main_rotor", "helicopter:tail_rotor". `size` is the shape's full extents (box, wedge,
// plane: x, y, z; cylinder, cone, capsule: diameter, height, -; sphere: diameter; road: width, -,
// length). Every shape is also available in the mesh data API below for game code.
class MeshFilter : public Component {
public:
    std::string shape = "box";
    Vec3 size{1.0f};
    Vec4 colour{1.0f};
    int seed = 1;  // rock

    // The mesh as data (built on first use), and a replacement built at run time.
    const MeshData& mesh() const;
    void set_mesh(MeshData mesh);
    // Bumped on every change, so renderers know to upload again.
    uint64_t revision() const { return revision_; }

private:
    mutable std::shared_ptr<MeshData> mesh_;
    uint64_t revision_ = 1;
};

enum class MaterialKind { lit = 0, unlit = 1, water = 2, road = 3, emissive = 4 };

// Draws the MeshFilter of its object.
class MeshRenderer : public Component {
public:
    Vec4 tint{1.0f};
    float shininess = 0.0f;
    MaterialKind material = MaterialKind::lit;
    bool cast_shadows = true;
};

void register_render_types(TypeRegistry& types);

}  // namespace engine::render
