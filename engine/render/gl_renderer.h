// The OpenGL renderer: shadow map, sky, instanced meshes of every material kind, particles, trails.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/draw_planner.h"
#include "engine/render/mesh_registry.h"
#include "engine/render/renderer.h"
#include "engine/render/shader_program.h"

namespace engine::render {

class RenderTarget;

class GlRenderer final : public Renderer {
public:
    // Needs a current GL 3.3 core (or GLES 3.0) context; nullptr with `error` set if a shader or
    // the shadow map cannot be made.
    static std::unique_ptr<GlRenderer> create(int width, int height, std::string& error);
    ~GlRenderer() override;

    MeshId upload(const MeshData& mesh) override;
    void release(MeshId id) override;
    bool has_mesh(MeshId id) const override;
    void resize(int width, int height) override;
    void render(const FrameData& frame) override;
    const RenderStats& stats() const override { return plan_.stats; }
    // Reads the target of the last render() (call before the window swaps).
    bool save_png(const std::filesystem::path& path) override;

    // Draw into an offscreen target (its size replaces the viewport) or, with nullptr, the window.
    void set_target(RenderTarget* target);
    const DrawPlan& last_plan() const { return plan_; }

private:
    struct GpuMesh {
        unsigned vao = 0, vertices = 0, indices = 0;
    };

    GlRenderer() = default;
    bool init(std::string& error);
    void point_instances(std::uint32_t first_instance) const;
    void draw_shadow_map();
    bool ensure_shadow_map();
    void draw_sky(const FrameData& frame);
    void draw_meshes(const FrameData& frame);
    void draw_trails(const FrameData& frame);
    void draw_particles(const FrameData& frame);
    void read_gpu_timer();

    MeshRegistry meshes_;
    std::unordered_map<std::uint32_t, GpuMesh> gpu_meshes_;
    DrawPlanner planner_;
    DrawPlan plan_;
    RenderTarget* target_ = nullptr;
    int width_ = 1, height_ = 1;

    ShaderProgram scene_, depth_, sky_, particle_, trail_;
    unsigned instance_buffer_ = 0;
    std::size_t instance_capacity_ = 0;
    unsigned shadow_fbo_ = 0, shadow_map_ = 0;
    bool shadow_map_failed_ = false;
    unsigned empty_vao_ = 0;
    unsigned particle_vao_ = 0, particle_quad_ = 0, particle_buffer_ = 0;
    unsigned trail_vao_ = 0, trail_buffer_ = 0;
    std::vector<float> scratch_;
    unsigned timer_queries_[3] = {0, 0, 0};
    int timer_frame_ = 0;
    double last_gpu_ms_ = -1.0;
    bool rendered_ = false;
};

}  // namespace engine::render
