// Headless renderer: plans every frame like the GL renderer and counts it, touching no GL.
#pragma once

#include "engine/render/draw_planner.h"
#include "engine/render/mesh_registry.h"
#include "engine/render/renderer.h"

namespace engine::render {

class NullRenderer final : public Renderer {
public:
    explicit NullRenderer(int width = 1280, int height = 720);

    MeshId upload(const MeshData& mesh) override;
    void release(MeshId id) override;
    bool has_mesh(MeshId id) const override;
    void resize(int width, int height) override;
    void render(const FrameData& frame) override;
    const RenderStats& stats() const override { return plan_.stats; }
    bool save_png(const std::filesystem::path& path) override;

    std::size_t mesh_count() const { return meshes_.size(); }
    int frames() const { return frames_; }
    // The last frame's plan, for tests that look at the batches.
    const DrawPlan& last_plan() const { return plan_; }

private:
    MeshRegistry meshes_;
    DrawPlanner planner_;
    DrawPlan plan_;
    int width_, height_;
    int frames_ = 0;
};

}  // namespace engine::render
