// The renderer interface the engine draws through: a mesh registry and one render() per frame.
#pragma once

#include <filesystem>

#include "engine/render/frame_data.h"
#include "engine/render/mesh_data.h"

namespace engine::render {

class Renderer {
public:
    virtual ~Renderer() = default;

    // Uploads a mesh; an invalid one is logged and gets an invalid id (items using it are skipped).
    virtual MeshId upload(const MeshData& mesh) = 0;
    virtual void release(MeshId id) = 0;
    virtual bool has_mesh(MeshId id) const = 0;

    // Size in pixels of what render() draws into (the drawable, not the window's points).
    virtual void resize(int width, int height) = 0;
    virtual void render(const FrameData& frame) = 0;
    virtual const RenderStats& stats() const = 0;

    // Writes the last rendered image as a PNG; false (and logged) if there is none or writing fails.
    virtual bool save_png(const std::filesystem::path& path) = 0;
};

}  // namespace engine::render
