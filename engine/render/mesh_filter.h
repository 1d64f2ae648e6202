// The mesh of an object as a scene component, and the built-in shapes it is made from.
#pragma once

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fault_log.h"
#include "engine/render/mesh_data.h"

namespace engine::render {

// The mesh of an object: a built-in shape made from `shape` and `size`, or one set at run time.
// Shapes: "box", "wedge", "cylinder", "cone", "sphere", "capsule", "plane", "torus", "tree", "rock",
// "barrel", "traffic_cone", "road", "checkpoint_arch", "finish_banner", "car_wheel", and parts of the
// composed models as "car:body", "car:cabin", "person:head", "person:torso", "person:arm_l",
// "person:arm_r", "person:leg_l", "person:leg_r", "helicopter:body", "helicopter:tail",
// "helicopter:main_rotor", "helicopter:tail_rotor". `size` is the shape's full extents (box, wedge,
// plane: x, y, z; cylinder, cone, capsule: diameter, height, -; sphere: diameter; road: width, -,
// length). The fixed models (tree, rock, barrel, traffic_cone, car_wheel and the model parts) take
// `size` as a scale, 1 being their natural size; checkpoint_arch and finish_banner scale their
// 10 x 5 m frame by x and y. A model part is drawn about its joint (the part's pivot in the model:
// the neck, a hip, a shoulder, a rotor hub), so its object goes at that pivot and a rotation of the
// object swings the part about the joint. Content naming an unknown shape fails to load; one set
// from code is logged with the object and drawn as a box.
// Every shape is also available in the mesh data API below for game code.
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
    // True once set_mesh gave this filter a mesh of its own.
    bool has_custom_mesh() const { return custom_; }
    // The mesh data itself: filters with the same shape, size, colour (and seed) share one, so
    // renderers can upload it once for all of them. A replacement is a new object, never an edit.
    std::shared_ptr<const MeshData> shared_mesh() const;

private:
    mutable std::shared_ptr<MeshData> mesh_;
    mutable uint64_t revision_ = 1;
    mutable std::tuple<std::string, Vec3, Vec4, int> built_for_;
    mutable FaultLog faults_;
    bool custom_ = false;
};

// The shape names MeshFilter knows (content naming another is refused at load).
const std::vector<std::string>& known_shapes();
bool is_known_shape(const std::string& shape);

// The known shape names joined by commas, for messages.
std::string known_shapes_list();

// Builds a built-in shape as MeshFilter does (`known` false: the shape is unknown, a box is given).
MeshData build_shape(const std::string& shape, const Vec3& size, const Vec4& colour = Vec4(1.0f), int seed = 1,
                     bool* known = nullptr);

}  // namespace engine::render
