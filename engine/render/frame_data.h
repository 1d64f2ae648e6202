// What the renderer is asked to draw in one frame: camera, lights, fog and flat lists of items.
// It knows nothing of scene objects; the caller fills this from its own state each frame.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine::render {

// Handle of an uploaded mesh; 0 is never a valid mesh.
struct MeshId {
    std::uint32_t value = 0;
    bool valid() const { return value != 0; }
    friend bool operator==(MeshId, MeshId) = default;
};

struct Camera {
    glm::vec3 position{0.0f, 2.0f, -6.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // looks down its local +Z, Y up
    float fov_y_degrees = 60.0f;
    float near_plane = 0.1f;
    float far_plane = 500.0f;
    glm::vec4 clear_colour{0.5f, 0.7f, 0.9f, 1.0f};
    glm::vec3 sky_top{0.25f, 0.48f, 0.85f};
    glm::vec3 sky_horizon{0.72f, 0.84f, 0.95f};
    glm::vec3 sky_below{0.55f, 0.6f, 0.62f};  // under the horizon, seen where there is no ground

    glm::mat4 view() const;
    glm::mat4 projection(float aspect) const;
    // Points the camera from its position at `target`.
    void look_at(const glm::vec3& target, const glm::vec3& up = {0.0f, 1.0f, 0.0f});
};

struct DirectionalLight {
    glm::vec3 direction{-0.4f, -1.0f, 0.3f};  // the way the light travels
    glm::vec3 colour{1.0f, 0.96f, 0.88f};
    float intensity = 1.0f;
    bool shadows = true;
    float shadow_distance = 80.0f;  // how far from the camera shadows are drawn
};

struct HemisphereAmbient {
    glm::vec3 sky{0.42f, 0.5f, 0.62f};
    glm::vec3 ground{0.28f, 0.25f, 0.2f};
};

struct Fog {
    glm::vec3 colour{0.72f, 0.84f, 0.95f};
    float start = 80.0f;
    float end = 400.0f;  // end <= start turns fog off
};

struct Material {
    enum Kind : std::uint8_t { Lit, Unlit, Water, Road, Emissive };
    glm::vec4 tint{1.0f};  // multiplies the vertex colour; alpha below 1 only matters for water
    float shininess = 0.0f;  // 0 matte .. 1 glossy
    Kind kind = Lit;
};

struct DrawItem {
    MeshId mesh;
    glm::mat4 model{1.0f};
    Material material;
    int submesh = -1;  // -1 draws every sub-mesh
};

// A camera-facing square. Additive ones glow (fire, sparks); the others blend by alpha (smoke).
struct ParticleBillboard {
    glm::vec3 position{0.0f};
    float size = 1.0f;
    glm::vec4 colour{1.0f};
    float rotation = 0.0f;  // radians, in the screen plane
    bool additive = false;
};

// A ribbon through points that turns its face to the camera; width and colour run from the first
// point to the last.
struct TrailStrip {
    std::vector<glm::vec3> points;
    float width_start = 0.5f;
    float width_end = 0.0f;
    glm::vec4 colour_start{1.0f};
    glm::vec4 colour_end{1.0f, 1.0f, 1.0f, 0.0f};
    bool additive = false;
};

struct FrameData {
    Camera camera;
    DirectionalLight light;
    HemisphereAmbient ambient;
    Fog fog;
    float time = 0.0f;  // seconds, drives water waves
    std::vector<DrawItem> items;
    std::vector<ParticleBillboard> particles;
    std::vector<TrailStrip> trails;
};

// What one render() call drew (or, for the null renderer, would have drawn).
struct RenderStats {
    int draw_calls = 0;  // every draw, the shadow pass included
    int batches = 0;  // draws of meshes in the main pass
    int shadow_draw_calls = 0;
    std::int64_t triangles = 0;  // in the main pass, particles and trails included
    std::int64_t shadow_triangles = 0;
    int instances = 0;  // items drawn in the main pass
    int culled = 0;  // items outside the view
    int skipped = 0;  // items with an unknown mesh or sub-mesh
    int particles = 0;
    int trail_segments = 0;
    double cpu_ms = 0.0;  // time spent in render()
    double gpu_ms = -1.0;  // GPU time of an earlier frame where the driver reports it, else -1
};

}  // namespace engine::render
