// Turns a FrameData into sorted, culled, instanced batches and the frame's statistics. Both
// renderers use it, so the null renderer's counts are exactly what the GL renderer draws.
#pragma once

#include <unordered_set>
#include <vector>

#include "engine/render/frame_data.h"
#include "engine/render/mesh_registry.h"

namespace engine::render {

// One instance as the shaders read it.
struct InstanceData {
    glm::mat4 model;
    glm::vec4 tint;
    glm::vec4 params;  // x: shininess
};

// Instances [first_instance, first_instance + instance_count) of one mesh range, one draw call.
struct Batch {
    MeshId mesh;
    Material::Kind kind = Material::Lit;
    std::uint32_t first_index = 0;
    std::uint32_t index_count = 0;
    std::uint32_t first_instance = 0;
    std::uint32_t instance_count = 0;
};

struct DrawPlan {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::mat4 light_view_projection{1.0f};
    std::vector<InstanceData> instances;
    std::vector<Batch> main;  // opaque kinds first, water last
    std::vector<Batch> shadow;
    std::vector<std::uint32_t> particle_order;  // back to front
    // Large shapes past the far plane (the skyline) are drawn whole, with their depth clamped to the
    // far plane, instead of being sliced by it: only where the fog is full there, so nothing shows
    // but their fogged outline and the order among them does not matter.
    bool depth_clamp = false;
    RenderStats stats;
};

class DrawPlanner {
public:
    // Texels a side of the shadow map: 2048 on a GPU; a software rasteriser (Mesa's llvmpipe)
    // gets 1024, a quarter of the memory and of the shadow pass's fill, where both are the CPU's.
    static constexpr int shadow_map_size = 2048;
    static constexpr int software_shadow_map_size = 1024;
    // Past the far plane (fog full, see DrawPlan::depth_clamp) a shape is drawn only if it is at least
    // this wide for its distance (about 1.2 degrees across: a hill or a tower, not a tree), and no
    // further than this many times the far plane.
    static constexpr float far_min_size = 0.01f;
    static constexpr float far_reach = 4.0f;
    int shadow_map_texels() const { return shadow_texels_; }
    void set_shadow_map_texels(int texels) { shadow_texels_ = texels; }

    // Fills `plan` (reusing its storage) for a viewport of the given aspect ratio.
    void build(const FrameData& frame, const MeshRegistry& meshes, float aspect, DrawPlan& plan);

private:
    struct Entry {
        std::uint64_t key;
        std::uint32_t item;
    };
    void collect(const FrameData& frame, const MeshRegistry& meshes, const glm::mat4& view_projection,
                 bool shadow_pass, DrawPlan& plan, std::vector<Batch>& out);

    int shadow_texels_ = shadow_map_size;
    std::vector<Entry> entries_;
    std::unordered_set<std::uint64_t> reported_;  // bad mesh and sub-mesh pairs already logged
};

// The light's view-projection for a shadow map fitted around the camera's near view.
glm::mat4 fit_shadow_box(const Camera& camera, const DirectionalLight& light, float aspect, int map_size);

}  // namespace engine::render
