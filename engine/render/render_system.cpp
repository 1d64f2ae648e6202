// Scene to FrameData, then the UI and overlays on top.
#include "engine/render/render_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/gtc/matrix_transform.hpp>
#include <imgui.h>
#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/fx/particle_system.h"
#include "engine/fx/trail_renderer.h"
#include "engine/input/control_layout.h"
#include "engine/input/driving_controls.h"
#include "engine/physics/scene_physics.h"
#include "engine/render/atmosphere.h"
#include "engine/render/imgui_layer.h"
#include "engine/render/onscreen_controls.h"
#include "engine/render/renderer.h"
// Last: it adds the scene Camera, after every header that names the frame's Camera.
#include "engine/render/scene_components.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_fonts.h"
#include "engine/ui/ui_renderer.h"
#include "engine/ui/ui_system.h"

namespace engine::render {

namespace {

// Meshes no filter asked for in this many frames go back to the renderer.
constexpr uint64_t k_release_after_frames = 300;

// Presets listed here get the additive flag on their billboards; any other name, including a new
// preset, does not.
bool glows(const std::string& preset) {
    return preset == "fire" || preset == "sparks" || preset == "blast" || preset == "boost";
}

// Applied to a point from right to left: scale, then rotation, then translation.
Mat4 pose_matrix(const Vec3& position, const Quat& rotation, const Vec3& scale) {
    return glm::scale(glm::translate(Mat4(1.0f), position) * glm::mat4_cast(rotation), scale);
}

}  // namespace

// Without an ImGui layer no fonts are added, and render() leaves out everything drawn on top of
// the scene.
RenderSystem::RenderSystem(Renderer& renderer, ImGuiLayer* imgui)
    : renderer_(renderer), imgui_(imgui), fonts_(std::make_unique<ui::UiFonts>()),
      ui_renderer_(std::make_unique<ui::UiRenderer>()) {
    if (imgui_)
        for (int size : ImGuiLayer::font_sizes) fonts_->add(static_cast<float>(size), imgui_->font(size));
}

// Gives back every upload still held, so the renderer must outlive this system.
RenderSystem::~RenderSystem() {
    for (auto& [key, m] : shape_meshes_) renderer_.release(m.id);
    for (auto& [key, m] : custom_meshes_) renderer_.release(m.id);
}

void RenderSystem::resize(int width_px, int height_px) {
    // A minimised window can report 0 pixels; at least 1 keeps later size ratios finite.
    width_ = std::max(1, width_px);
    height_ = std::max(1, height_px);
    renderer_.resize(width_, height_);
}

// The highest priority wins, and among equals the one enabled last: with two cameras at priority
// 5, enable order 7 beats 2. Returns null when no camera is active.
scene::Camera* RenderSystem::pick_camera(const Engine& engine) {
    scene::Camera* best = nullptr;
    for (scene::Camera* c : engine.find_components<scene::Camera>()) {
        if (!c->is_active_and_enabled()) continue;
        if (!best || c->priority > best->priority ||
            (c->priority == best->priority && c->enable_order() > best->enable_order()))
            best = c;
    }
    return best;
}

// Gives the matrix to draw with, which for anything on or under a rigidbody follows the pose from
// render_pose instead of the object's own world matrix.
Mat4 RenderSystem::draw_matrix(const Engine& engine, const Object& object) {
    const auto* physics = engine.service<physics::PhysicsSystem>();
    if (!physics) return object.world_matrix();
    // The nearest body at or above the object: its interpolated pose carries the object along.
    const Object* body = nullptr;
    for (const Object* o = &object; o; o = o->parent())
        if (o->get_component<physics::Rigidbody>()) {
            body = o;
            break;
        }
    if (!body) return object.world_matrix();
    const physics::Pose pose = physics->render_pose(*body);
    // The pose carries only position and rotation, so the scale comes from the object.
    const Mat4 body_drawn = pose_matrix(pose.position, pose.rotation, body->lossy_scale());
    if (body == &object) return body_drawn;
    // The inverse reduces the object to its offset from the body, which is then put onto the drawn
    // pose. A body at x 10 drawn at 10.4 carries a child from 11 to 11.4.
    return body_drawn * glm::inverse(body->world_matrix()) * object.world_matrix();
}

MeshId RenderSystem::mesh_for(const MeshFilter& filter, Vec4& tint) {
    // Built-in shapes are shared by shape, size and seed whatever their colour: the colour goes
    // into the instance tint, so a level's repeated props draw as one instanced batch.
    const bool by_shape = !filter.has_custom_mesh() && filter.shape != "checkpoint_arch";
    if (by_shape) {
        // The caller's tint is changed in place, so it must already hold the renderer's own tint.
        tint *= filter.colour;
        ShapeKey key{filter.shape, filter.size.x, filter.size.y, filter.size.z, filter.shape == "rock" ? filter.seed : 0};
        auto it = shape_meshes_.find(key);
        if (it == shape_meshes_.end()) {
            bool known = true;
            // Built in white because the colour is already in the tint; passing it here too would
            // apply it twice.
            const MeshData mesh = build_shape(filter.shape, filter.size, Vec4(1.0f), filter.seed, &known);
            if (!known)
                spdlog::error("{}: field 'shape': unknown shape \"{}\", drawing a box", filter.describe(), filter.shape);
            // The id is stored even if the upload gave none, so a bad mesh is not built and
            // uploaded again every frame. The caller checks valid().
            it = shape_meshes_.emplace(std::move(key), Uploaded{renderer_.upload(mesh), 0}).first;
        }
        it->second.last_used = build_count_;
        return it->second.id;
    }
    std::shared_ptr<const MeshData> data = filter.shared_mesh();
    // Keyed by the address of the mesh data, so filters sharing one mesh share one upload. After
    // set_mesh the address differs, a new upload follows and the old one ages out.
    auto it = custom_meshes_.find(data.get());
    if (it == custom_meshes_.end()) {
        const MeshId id = renderer_.upload(*data);
        it = custom_meshes_.emplace(data.get(), CustomMesh{data, id, 0}).first;
    }
    it->second.last_used = build_count_;
    return it->second.id;
}

// Drops entries last used before the build numbered `older_than`. erase returns the next entry, so
// the loops step forward only when nothing was removed.
void RenderSystem::release_unused(uint64_t older_than) {
    for (auto it = shape_meshes_.begin(); it != shape_meshes_.end();)
        if (it->second.last_used < older_than) {
            renderer_.release(it->second.id);
            it = shape_meshes_.erase(it);
        } else {
            ++it;
        }
    for (auto it = custom_meshes_.begin(); it != custom_meshes_.end();)
        if (it->second.last_used < older_than) {
            renderer_.release(it->second.id);
            it = custom_meshes_.erase(it);
        } else {
            ++it;
        }
}

// last_used never exceeds build_count_, so a limit one above it releases every mesh.
void RenderSystem::scene_unloaded(Engine&) {
    // Whatever the next scene still uses is uploaded again on its first frame.
    release_unused(build_count_ + 1);
}

void RenderSystem::build_frame(Engine& engine, FrameData& frame) {
    // Raised before anything else, since mesh_for stamps the meshes it hands out with this number.
    ++build_count_;
    frame.items.clear();
    frame.particles.clear();
    frame.trails.clear();
    frame.time = static_cast<float>(engine.time().time);
    // Sky, fog and ambient start from the built-in weather each frame: a level that has none of its
    // own must not keep the last level's.
    {
        // Only the sky colours are taken from this default camera. Position, rotation and lens are
        // left alone, so a frame without an active camera keeps the last view.
        const decltype(frame.camera) plain;
        frame.camera.clear_colour = plain.clear_colour;
        frame.camera.sky_top = plain.sky_top;
        frame.camera.sky_horizon = plain.sky_horizon;
        frame.camera.sky_below = plain.sky_below;
        frame.ambient = HemisphereAmbient{};
        frame.fog = Fog{};
    }

    if (scene::Camera* cam = pick_camera(engine)) {
        const Mat4 m = draw_matrix(engine, cam->object());
        frame.camera.position = Vec3(m[3]);
        // The axes are normalised to strip any scale, which a conversion to a quaternion cannot
        // represent.
        const glm::mat3 axes(glm::normalize(Vec3(m[0])), glm::normalize(Vec3(m[1])), glm::normalize(Vec3(m[2])));
        const Quat rotation = glm::normalize(glm::quat_cast(axes));
        // A zero scale makes the normalised axes NaN. One bad component spoils the sum, so a
        // single test covers all four, and the previous rotation stays.
        if (std::isfinite(rotation.x + rotation.y + rotation.z + rotation.w)) frame.camera.rotation = rotation;
        frame.camera.fov_y_degrees = std::clamp(std::isfinite(cam->fov) ? cam->fov : 60.0f, 1.0f, 170.0f);
        frame.camera.near_plane = std::isfinite(cam->near_plane) && cam->near_plane > 0.0f ? cam->near_plane : 0.1f;
        // The far plane must lie beyond the near one: near 0.1 with far 0.05 gives 600.1.
        frame.camera.far_plane = std::isfinite(cam->far_plane) && cam->far_plane > frame.camera.near_plane
                                     ? cam->far_plane
                                     : frame.camera.near_plane + 600.0f;
    }
    for (Light* light : engine.find_components<Light>()) {
        if (!light->is_active_and_enabled()) continue;
        frame.light.direction = light->object().forward();
        frame.light.colour = light->colour;
        frame.light.intensity = std::isfinite(light->intensity) ? std::max(0.0f, light->intensity) : 1.0f;
        frame.light.shadows = light->shadows && quality_.shadows;
        // The frame has room for one light, so the first active one found is used.
        break;
    }
    for (const Atmosphere* atmosphere : engine.find_components<Atmosphere>()) {
        if (!atmosphere->is_active_and_enabled()) continue;
        // Runs after the reset above, so the level's weather replaces the defaults, and before the
        // view limit below, so that limit also acts on the level's own fog.
        atmosphere->apply(frame);
        break;
    }
    // A shorter view: the fog closes in before it so nothing pops at the edge.
    const float view = quality_.draw_distance;
    // A draw distance of zero or less means no limit, and one beyond the camera's far plane
    // changes nothing.
    const bool short_view = view > 0.0f && view < frame.camera.far_plane;
    if (short_view) {
        frame.camera.far_plane = std::max(view, frame.camera.near_plane + 1.0f);
        if (frame.fog.end > frame.fog.start) {
            // With fog from 200 to 500 and a view of 300, the end becomes 300 and the start 180,
            // leaving a gradual fade rather than a wall.
            frame.fog.end = std::min(frame.fog.end, view);
            frame.fog.start = std::min(frame.fog.start, frame.fog.end * 0.6f);
        }
    }

    for (MeshRenderer* r : engine.find_components<MeshRenderer>()) {
        if (!r->is_active_and_enabled()) continue;
        const MeshFilter* filter = r->object().get_component<MeshFilter>();
        if (!filter) continue;
        DrawItem item;
        // Must come before mesh_for, which multiplies the filter's colour into this tint.
        item.material.tint = r->tint;
        item.mesh = mesh_for(*filter, item.material.tint);
        if (!item.mesh.valid()) continue;
        item.model = draw_matrix(engine, r->object());
        item.material.shininess = std::clamp(r->shininess, 0.0f, 1.0f);
        const int kind = static_cast<int>(r->material);
        // Converted by number, so MaterialKind and Material::Kind must list their kinds in the
        // same order. A value out of range is drawn as lit.
        item.material.kind = kind >= 0 && kind <= static_cast<int>(Material::Emissive) ? static_cast<Material::Kind>(kind)
                                                                                      : Material::Lit;
        frame.items.push_back(item);
    }

    for (fx::ParticleSystem* ps : engine.find_components<fx::ParticleSystem>()) {
        if (!ps->is_active_and_enabled()) continue;
        const bool additive = glows(ps->settings.preset);
        for (const fx::ParticleView& v : ps->live_particles()) {
            ParticleBillboard b;
            b.position = v.position;
            b.size = v.size;
            b.colour = v.colour;
            b.rotation = glm::radians(v.rotation);
            b.additive = additive;
            frame.particles.push_back(b);
        }
    }
    for (fx::TrailRenderer* tr : engine.find_components<fx::TrailRenderer>()) {
        if (!tr->is_active_and_enabled()) continue;
        const std::vector<fx::TrailPoint> points = tr->points();
        // A strip needs two points to have any length.
        if (points.size() < 2) continue;
        TrailStrip strip;
        strip.points.reserve(points.size());
        for (const fx::TrailPoint& p : points) strip.points.push_back(p.position);
        // Only the width and colour of the first and last points are passed on; those of the
        // points between are dropped.
        strip.width_start = points.front().width;
        strip.width_end = points.back().width;
        strip.colour_start = points.front().colour;
        strip.colour_end = points.back().colour;
        frame.trails.push_back(std::move(strip));
    }

    // Sweeps on every 60th build, first at 360, where meshes last used before build 60 go. An
    // unused mesh thus lingers for 301 to 360 frames. The second test also keeps the unsigned
    // subtraction from wrapping.
    if (build_count_ % 60 == 0 && build_count_ > k_release_after_frames)
        release_unused(build_count_ - k_release_after_frames);
}

void RenderSystem::render(Engine& engine) {
    build_frame(engine, frame_);
    renderer_.render(frame_);
    // Copied after the renderer has run, so the debug overlay shows this frame's counts.
    stats_ = renderer_.stats();
    ++frames_;
    const float dt = engine.time().unscaled_delta_time;
    // Moves a twentieth of the way to each new value: at 60 fps, one 20 ms frame gives 59.5. The
    // first frame sets it directly, and a zero delta is skipped to avoid dividing by it.
    if (dt > 0.0f) fps_smooth_ = fps_smooth_ <= 0.0f ? 1.0f / dt : fps_smooth_ + (1.0f / dt - fps_smooth_) * 0.05f;
    if (imgui_) draw_overlays(engine);
}

void RenderSystem::draw_overlays(Engine& engine) {
    imgui_->begin_frame(engine.time().unscaled_delta_time);
    Vec2 screen = ui_size_;
    // The UI system's own screen size takes precedence, so the UI and the driving controls are
    // laid out in the same space.
    if (const auto* ui = engine.service<ui::UiSystem>()) screen = ui->screen_size();
    // Both the UI and the controls go to this list, and the controls come second so that they lie
    // over the UI.
    ImDrawList* background = ImGui::GetBackgroundDrawList();
    ui_renderer_->draw(engine, background, screen, *fonts_);

    const auto* controls = engine.service<input::DrivingControls>();
    // Three things must hold: the controls service exists, on-screen controls are switched on, and
    // the scene has an active marker, which also supplies the opacity.
    if (controls && controls->on_screen_enabled())
        if (const OnScreenControls* marker = active_onscreen_marker(engine))
            draw_onscreen_controls(background, *controls, input::CanvasMapping::scale_with_height(screen),
                                   marker->opacity, imgui_->font(28, true));

    if (overlay_) draw_debug_overlay(engine);
    imgui_->end_frame();
}

void RenderSystem::draw_debug_overlay(Engine& engine) {
    // The foreground list is drawn over the background one, so the figures stay readable above the
    // UI and controls.
    ImDrawList* list = ImGui::GetForegroundDrawList();
    char text[256];
    std::snprintf(text, sizeof text,
                  "%.0f fps  %.2f ms\ndraw calls %d (shadow %d)\ntriangles %lld\nitems %d  culled %d\n"
                  "particles %d  trails %d\nobjects %zu",
                  static_cast<double>(fps_smooth_), static_cast<double>(engine.time().smooth_delta_time) * 1000.0,
                  stats_.draw_calls, stats_.shadow_draw_calls, static_cast<long long>(stats_.triangles),
                  stats_.instances, stats_.culled, stats_.particles, stats_.trail_segments, engine.object_count());
    ImFont* font = imgui_->font(18);
    // Measured first so the panel fits the text: the text starts at 12 and the panel runs from 6
    // to 18 plus the extent, a margin of 6 on each side.
    const ImVec2 extent = font->CalcTextSizeA(18.0f, 1e6f, 0.0f, text);
    list->AddRectFilled(ImVec2(6, 6), ImVec2(18 + extent.x, 18 + extent.y), IM_COL32(0, 0, 0, 170), 4.0f);
    list->AddText(font, 18.0f, ImVec2(12, 12), IM_COL32(255, 255, 255, 255), text);
}

}  // namespace engine::render
