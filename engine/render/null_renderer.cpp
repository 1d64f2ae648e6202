// The headless renderer.
#include "engine/render/null_renderer.h"

#include <chrono>

#include <spdlog/spdlog.h>

namespace engine::render {

// Tracks meshes and plans frames without drawing them. Uploads and releases go to the mesh
// registry, and render builds the draw plan from that same registry, so a mesh must be uploaded
// before the frame that uses it. The plan is reused from frame to frame and carries the stats.
NullRenderer::NullRenderer(int width, int height) : width_(width), height_(height) {}

MeshId NullRenderer::upload(const MeshData& mesh) {
    std::string error;
    const MeshId id = meshes_.add(mesh, error);
    if (!id.valid()) spdlog::error("render: mesh upload refused: {}", error);
    return id;
}

void NullRenderer::release(MeshId id) { meshes_.remove(id); }

bool NullRenderer::has_mesh(MeshId id) const { return meshes_.find(id) != nullptr; }

void NullRenderer::resize(int width, int height) {
    // At least 1 each way, because render divides the width by the height.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
}

void NullRenderer::render(const FrameData& frame) {
    const auto start = std::chrono::steady_clock::now();
    planner_.build(frame, meshes_, static_cast<float>(width_) / static_cast<float>(height_), plan_);
    ++frames_;
    // Taken after the build, so the time covers the whole planning step.
    plan_.stats.cpu_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

bool NullRenderer::save_png(const std::filesystem::path& path) {
    spdlog::warn("render: no image to save to {} without a display", path.string());
    return false;
}

}  // namespace engine::render
