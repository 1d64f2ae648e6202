// Draws the active scene: walks cameras, the sun, mesh renderers, particles and trails into a
// FrameData, uploads meshes as they appear, then draws the UI, the on-screen driving controls and
// the F3 overlay through the ImGui layer. Frame step 12; headless runs skip it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>

#include "engine/core/math.h"
#include "engine/core/subsystem.h"
#include "engine/render/frame_data.h"
#include "engine/render/mesh_data.h"

namespace engine {
class Engine;
class Object;
}  // namespace engine
namespace engine::ui {
class UiFonts;
class UiRenderer;
}  // namespace engine::ui

namespace engine::render {

inline namespace scene {
class Camera;
}
class ImGuiLayer;
class MeshFilter;
class Renderer;

class RenderSystem : public Subsystem {
public:
    // Neither is owned; `imgui` may be null (benches and tests draw the scene only).
    explicit RenderSystem(Renderer& renderer, ImGuiLayer* imgui = nullptr);
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // Step 12: the scene, then the UI and overlays.
    void render(Engine& engine) override;
    void scene_unloaded(Engine& engine) override;

    // The scene as the renderer will be asked to draw it; uploads meshes it has not seen yet.
    void build_frame(Engine& engine, FrameData& frame);
    // The camera that renders: active, enabled, highest priority, the latest enabled on ties.
    static scene::Camera* pick_camera(const Engine& engine);
    // Where `object` is drawn: its world matrix, with the part under a physics body taken from
    // the body's interpolated pose.
    static Mat4 draw_matrix(const Engine& engine, const Object& object);

    // Size of what is drawn, in pixels (the aspect ratio of the view) and of the UI, in window points.
    void resize(int width_px, int height_px);
    void set_ui_size(Vec2 points) { ui_size_ = points; }
    // The player's graphics choice: without shadows the shadow pass is skipped, and a shorter
    // view culls what lies beyond it (the fog hides the edge); both spare a software renderer most.
    struct Quality {
        bool shadows = true;
        float draw_distance = 0.0f;  // 0: as far as the camera sees
    };
    void set_quality(Quality q) { quality_ = q; }
    Quality quality() const { return quality_; }

    bool overlay_visible() const { return overlay_; }
    void set_overlay_visible(bool on) { overlay_ = on; }
    void toggle_overlay() { overlay_ = !overlay_; }

    const FrameData& last_frame() const { return frame_; }
    // What the last render() drew (the renderer's counts), kept for --stats.
    const RenderStats& last_stats() const { return stats_; }
    int frames_rendered() const { return frames_; }
    // Meshes held on the renderer for the scene.
    std::size_t uploaded_meshes() const { return shape_meshes_.size() + custom_meshes_.size(); }

    Renderer& renderer() { return renderer_; }

private:
    struct Uploaded {
        MeshId id;
        uint64_t last_used = 0;
    };
    struct CustomMesh {
        std::shared_ptr<const MeshData> data;  // held so its address is never reused by another mesh
        MeshId id;
        uint64_t last_used = 0;
    };
    using ShapeKey = std::tuple<std::string, float, float, float, int>;

    // The mesh to draw for a filter and the colour its instances are tinted with.
    MeshId mesh_for(const MeshFilter& filter, Vec4& tint);
    void release_unused(uint64_t older_than);
    void draw_overlays(Engine& engine);
    void draw_debug_overlay(Engine& engine);

    Renderer& renderer_;
    ImGuiLayer* imgui_;
    std::unique_ptr<ui::UiFonts> fonts_;
    std::unique_ptr<ui::UiRenderer> ui_renderer_;
    std::map<ShapeKey, Uploaded> shape_meshes_;
    std::unordered_map<const MeshData*, CustomMesh> custom_meshes_;
    FrameData frame_;
    RenderStats stats_;
    int width_ = 1280, height_ = 720;
    Quality quality_;
    Vec2 ui_size_{1280.0f, 720.0f};
    bool overlay_ = false;
    int frames_ = 0;
    uint64_t build_count_ = 0;
    float fps_smooth_ = 0.0f;
};

}  // namespace engine::render
