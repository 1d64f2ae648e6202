// The GL renderer on a real (software) driver: a known scene read back pixel by pixel, agreement
// with the headless renderer's counts, moving water, every material kind, and the ImGui layer.
#include <SDL.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <imgui.h>

#include "engine/render/gl.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/imgui_layer.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/null_renderer.h"
#include "engine/render/render_target.h"
#include "engine/render/window.h"
#include "tests/support/xvfb_display.h"

namespace {

using namespace engine::render;
namespace mb = engine::render::mesh_builder;

// The window, the offscreen target and the headless renderer are all made at this size, and
// average() uses width as its row stride, so a picture of another size can't be passed to it.
constexpr int width = 320, height = 180;

// One display, window and GL context for the whole suite: Mesa start-up is the slow part.
class GlScene : public ::testing::Test {
protected:
    // Each step needs the one before: the window needs a display, and the renderer and target need
    // the window's GL context. A failure is only noted in setup_error_ here; SetUp then reports it
    // for each test.
    static void SetUpTestSuite() {
        std::string error;
        // release() hands ownership to the raw static pointer, so TearDownTestSuite has to delete
        // it.
        display_ = hrtest::XvfbDisplay::ensure(error).release();
        if (!display_) {
            setup_error_ = "no display: " + error;
            return;
        }
        window_ = Window::create({"Hazard Run", width, height, false, false, true}, error).release();
        if (!window_) {
            setup_error_ = "GL context creation failed: " + error;
            return;
        }
        renderer_ = GlRenderer::create(width, height, error).release();
        if (!renderer_) setup_error_ = "renderer failed to start: " + error;
        target_ = RenderTarget::create(width, height, error).release();
        if (!target_) setup_error_ = "offscreen target failed: " + error;
    }
    // Runs in reverse order of creation, because the target and renderer hold GL objects that need
    // the window's context to be freed. After a set-up that stopped half way the remaining
    // pointers are null, and deleting null does nothing.
    static void TearDownTestSuite() {
        delete target_;
        delete renderer_;
        delete window_;
        SDL_Quit();  // before the X server goes, or Xlib aborts on the lost connection
        delete display_;
    }
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // static pointers without checking them.
        ASSERT_TRUE(setup_error_.empty()) << setup_error_;
        // Set again before each test because the ImGui test points the shared renderer at the
        // window.
        renderer_->set_target(target_);
    }

    // Sky above, a green field below, a red box in the middle of the view.
    static FrameData known_scene(MeshId ground, MeshId box) {
        FrameData f;
        f.camera.position = {0.0f, 2.0f, -8.0f};
        // The look-at point is also where the box is placed, so the box covers the middle of the
        // picture, where the first test samples it.
        f.camera.look_at({0.0f, 1.0f, 0.0f});
        f.camera.sky_top = {0.2f, 0.4f, 0.9f};
        f.camera.sky_horizon = {0.55f, 0.7f, 0.95f};
        // The fog starts beyond the whole scene: the farthest corner of the 400-unit ground is
        // about 289 from the camera, so the sampled colours stay free of fog.
        f.fog.start = 300.0f;
        f.fog.end = 600.0f;
        DrawItem g;
        g.mesh = ground;
        g.material.tint = {0.2f, 0.6f, 0.2f, 1.0f};
        DrawItem b;
        b.mesh = box;
        b.model = glm::translate(glm::mat4(1.0f), {0.0f, 1.0f, 0.0f});
        b.material.tint = {0.9f, 0.1f, 0.1f, 1.0f};
        // The order matters to callers: the ground is items[0] and the box items[1], which is the
        // one a test moves.
        f.items = {g, b};
        return f;
    }

    // Mean colour, scaled to 0..1, of the pixels from (x0, y0) up to but not including (x1, y1),
    // with row 0 at the top. The rectangle must be non-empty and inside the picture; neither is
    // checked.
    static glm::vec3 average(const std::vector<std::uint8_t>& px, int x0, int y0, int x1, int y1) {
        glm::dvec3 sum(0.0);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // Four bytes per pixel, of which the alpha is ignored: pixel (2, 1) starts at (1 *
                // 320 + 2) * 4 = 1288.
                const std::size_t i = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
                sum += glm::dvec3(px[i], px[i + 1], px[i + 2]);
            }
        return glm::vec3(sum / double((x1 - x0) * (y1 - y0)) / 255.0);
    }

    static inline hrtest::XvfbDisplay* display_ = nullptr;
    static inline Window* window_ = nullptr;
    static inline GlRenderer* renderer_ = nullptr;
    static inline RenderTarget* target_ = nullptr;
    static inline std::string setup_error_;
};

TEST_F(GlScene, KnownSceneReadsBackSkyGroundAndRedBox) {
    const MeshId ground = renderer_->upload(mb::plane({400.0f, 400.0f}, 4, 4));
    const MeshId box = renderer_->upload(mb::box({2.0f, 2.0f, 2.0f}));
    const FrameData frame = known_scene(ground, box);
    renderer_->render(frame);
    // GL holds an error until it is read, so this also catches one raised by the uploads above.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<std::uint8_t> px = target_->read_pixels();

    // Strips of 8 rows at the top and bottom and a 12 by 12 square in the middle: averages keep
    // one odd pixel from deciding the result.
    const glm::vec3 top = average(px, 0, 0, width, 8);
    const glm::vec3 bottom = average(px, 0, height - 8, width, height);
    const glm::vec3 centre = average(px, width / 2 - 6, height / 2 - 6, width / 2 + 6, height / 2 + 6);
    SCOPED_TRACE(::testing::Message() << "top " << top.r << "," << top.g << "," << top.b << " bottom " << bottom.r
                                      << "," << bottom.g << "," << bottom.b << " centre " << centre.r << ","
                                      << centre.g << "," << centre.b);
    EXPECT_GT(top.b, top.r + 0.2f);  // sky: blue, brighter towards the zenith than the horizon
    EXPECT_GT(top.b, top.g);
    EXPECT_GT(bottom.g, bottom.r + 0.1f);  // lit green field
    EXPECT_GT(bottom.g, bottom.b + 0.1f);
    EXPECT_GT(centre.r, centre.g + 0.25f);  // the red box
    EXPECT_GT(centre.r, centre.b + 0.25f);

    const std::filesystem::path png = std::filesystem::current_path() / "render_output" / "known_scene.png";
    // Without this, a picture left by an earlier run could satisfy the size check below.
    std::filesystem::remove(png);
    ASSERT_TRUE(renderer_->save_png(png));
    EXPECT_GT(std::filesystem::file_size(png), 100u);
    // The renderer outlives the test, so meshes not released here would stay in it for the rest of
    // the suite.
    renderer_->release(ground);
    renderer_->release(box);
}

// The world is left-handed: a camera looking along +Z has +X on its right, and so does the
// picture. Drawn mirrored, a car steered right swings left on screen.
TEST_F(GlScene, WhatLiesToTheCamerasRightIsDrawnOnTheRight) {
    const MeshId ground = renderer_->upload(mb::plane({400.0f, 400.0f}, 4, 4));
    const MeshId box = renderer_->upload(mb::box({2.0f, 2.0f, 2.0f}));
    FrameData frame = known_scene(ground, box);
    frame.camera.position = {0.0f, 2.0f, -8.0f};
    frame.camera.look_at({0.0f, 1.0f, 0.0f});
    frame.items[1].model = glm::translate(glm::mat4(1.0f), {3.0f, 1.0f, 0.0f});
    // Checked before drawing, so that a failure further down points at the projection or the
    // drawing and not at the camera's own rotation.
    ASSERT_GT((frame.camera.rotation * glm::vec3(1.0f, 0.0f, 0.0f)).x, 0.99f) << "the camera's right is +X";
    renderer_->render(frame);
    const std::vector<std::uint8_t> px = target_->read_pixels();
    // The box spans about 62-74 % of the width, in the middle rows; the mirror place on the left.
    const int x0 = width * 64 / 100, x1 = width * 72 / 100;
    const glm::vec3 right = average(px, x0, height / 2 - 6, x1, height / 2 + 6);
    // Columns 204 to 229 were sampled on the right; their mirror image is columns 90 to 115.
    const glm::vec3 left = average(px, width - x1, height / 2 - 6, width - x0, height / 2 + 6);
    SCOPED_TRACE(::testing::Message() << "left " << left.r << "," << left.g << "," << left.b << " right " << right.r
                                      << "," << right.g << "," << right.b);
    EXPECT_GT(right.r, right.g + 0.25f);  // the red box, to the right
    // Ground and sky both have less red than green, so this holds whichever of them fills the left
    // patch.
    EXPECT_LT(left.r, left.g + 0.1f);     // no red on the left
    renderer_->release(ground);
    renderer_->release(box);
}

TEST_F(GlScene, ShadowDarkensTheGroundBehindTheBox) {
    const MeshId ground = renderer_->upload(mb::plane({400.0f, 400.0f}, 4, 4));
    const MeshId box = renderer_->upload(mb::box({2.0f, 2.0f, 2.0f}));
    FrameData frame = known_scene(ground, box);
    frame.camera.position = {0.0f, 12.0f, -2.0f};  // from above, so the shadow on the ground shows
    frame.camera.look_at({0.0f, 0.0f, 2.0f});
    // The light falls at 45 degrees, so the box's top edge at y = 2, z = 1 throws its shadow to z
    // = 3. The sampled point, z = 2, is in the middle of that strip, and the camera sees it past
    // the box's top edge.
    frame.light.direction = {0.0f, -1.0f, 1.0f};  // the shadow falls towards +Z
    // Draws the same frame with only the shadow flag changed, so a difference between two calls
    // comes from the shadow alone.
    auto ground_at = [&](bool shadows) {
        frame.light.shadows = shadows;
        renderer_->render(frame);
        const std::vector<std::uint8_t> px = target_->read_pixels();
        // The plan belongs to the latest render, so the matrices are read after it. Projecting the
        // world point saves hard-coding a pixel.
        const glm::vec4 clip = renderer_->last_plan().projection * renderer_->last_plan().view * glm::vec4(0, 0, 2.0f, 1);
        const int x = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * width);
        // Clip space has y upwards while rows count downwards, hence the subtraction. The point is
        // the camera's target, so it lands at about pixel (160, 90).
        const int y = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * height);
        return average(px, x - 2, y - 2, x + 2, y + 2);
    };
    const glm::vec3 lit = ground_at(false), shaded = ground_at(true);
    EXPECT_LT(shaded.g, lit.g * 0.8f) << "lit " << lit.g << " shaded " << shaded.g;
    renderer_->release(ground);
    renderer_->release(box);
}

TEST_F(GlScene, CountsMatchTheHeadlessRenderer) {
    NullRenderer null(width, height);
    const Model car = mb::car();
    const MeshData meshes[] = {mb::plane({400, 400}, 4, 4), mb::box({1, 1, 1}), car.mesh, mb::road_segment()};
    std::vector<MeshId> gl_ids, null_ids;
    // Both lists are filled in the same order, so index k names the same mesh in each, though the
    // ids themselves may differ.
    for (const MeshData& m : meshes) {
        gl_ids.push_back(renderer_->upload(m));
        null_ids.push_back(null.upload(m));
    }
    FrameData frame = known_scene(gl_ids[0], gl_ids[1]);
    for (int i = 0; i < 40; ++i) {
        DrawItem d;
        // Cycles through box, car and road; the ground at index 0 is drawn only by known_scene.
        d.mesh = gl_ids[static_cast<std::size_t>(1 + i % 3)];
        // Eight columns from x = -12 to 9 and five rows from z = -30 to -10. The camera stands at
        // z = -8 looking towards +Z, so the rows' origins are all behind it, which gives the
        // culling something to do.
        d.model = glm::translate(glm::mat4(1.0f), {float(i % 8) * 3.0f - 12.0f, 0.0f, float(i / 8) * 5.0f - 30.0f});
        d.material.kind = i % 5 == 0 ? Material::Emissive : Material::Lit;
        // Every second car draws only sub-mesh 2, so the counts cover partial meshes too; -1
        // stands for the whole mesh.
        d.submesh = d.mesh == gl_ids[2] && i % 2 ? 2 : -1;
        frame.items.push_back(d);
    }
    frame.particles.resize(10);
    frame.trails = {TrailStrip{{{0, 1, 0}, {0, 1, 2}, {1, 1, 4}}}};
    renderer_->render(frame);
    FrameData null_frame = frame;
    for (DrawItem& d : null_frame.items)
        for (std::size_t k = 0; k < gl_ids.size(); ++k)
            if (d.mesh == gl_ids[k]) {
                d.mesh = null_ids[k];
                // Stops after one replacement: the new id might equal a later entry of gl_ids and
                // would then be mapped a second time.
                break;
            }
    null.render(null_frame);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const RenderStats &g = renderer_->stats(), &n = null.stats();
    EXPECT_EQ(g.draw_calls, n.draw_calls);
    EXPECT_EQ(g.triangles, n.triangles);
    EXPECT_EQ(g.instances, n.instances);
    EXPECT_EQ(g.culled, n.culled);
    EXPECT_GT(g.culled, 0);  // some were behind the camera
    EXPECT_GT(g.cpu_ms, 0.0);
    for (MeshId id : gl_ids) renderer_->release(id);
}

TEST_F(GlScene, WaterMovesWithTimeAndEveryKindDraws) {
    const MeshId water = renderer_->upload(mb::plane({200.0f, 200.0f}, 40, 40, {0.1f, 0.3f, 0.4f, 1.0f}));
    const MeshId road = renderer_->upload(mb::road_segment(40.0f, 8.0f, 2));
    const MeshId box = renderer_->upload(mb::box({1, 1, 1}));
    FrameData frame;
    frame.camera.position = {0.0f, 3.0f, -10.0f};
    frame.camera.look_at({0.0f, 0.0f, 10.0f});
    DrawItem w;
    w.mesh = water;
    w.material = {{1, 1, 1, 0.85f}, 0.8f, Material::Water};
    DrawItem r;
    r.mesh = road;
    // Raised slightly so that the road and the water do not lie in the same plane and fight over
    // the depth test.
    r.model = glm::translate(glm::mat4(1.0f), {8.0f, 0.05f, 0.0f});
    r.material.kind = Material::Road;
    frame.items = {w, r};
    for (Material::Kind k : {Material::Lit, Material::Unlit, Material::Emissive}) {
        DrawItem b;
        b.mesh = box;
        // The kind's own enum value sets x, so the boxes stand apart.
        b.model = glm::translate(glm::mat4(1.0f), {-4.0f + 2.0f * float(k), 1.0f, 5.0f});
        b.material.kind = k;
        frame.items.push_back(b);
    }
    ParticleBillboard fire{{0, 2, 4}, 1.0f, {1.0f, 0.5f, 0.1f, 1.0f}, 0.3f, true};
    ParticleBillboard smoke{{0.5f, 2.5f, 4}, 1.5f, {0.3f, 0.3f, 0.3f, 0.6f}, 0.0f, false};
    frame.particles = {fire, smoke};
    frame.trails = {TrailStrip{{{-2, 0.5f, 0}, {-2, 0.5f, 3}, {-1, 0.5f, 6}}, 0.4f, 0.1f}};

    frame.time = 0.0f;
    renderer_->render(frame);
    const std::vector<std::uint8_t> before = target_->read_pixels();
    // Nothing but the time differs between the two renders, so changed pixels can only come from
    // it.
    frame.time = 1.7f;
    renderer_->render(frame);
    const std::vector<std::uint8_t> after = target_->read_pixels();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Water, road and the three box kinds. The boxes share a mesh but not a kind, so they can't
    // share a batch, and particles and trails are not counted as batches.
    EXPECT_EQ(renderer_->stats().batches, 5);
    // Compare the lower-left quarter, which is all water.
    int changed = 0;
    for (int y = height * 3 / 4; y < height; ++y)
        for (int x = 0; x < width / 4; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
            // Adds one for a pixel whose red and blue differences together exceed 6 of 255 levels,
            // which ignores rounding noise.
            changed += std::abs(int(before[i]) - int(after[i])) + std::abs(int(before[i + 2]) - int(after[i + 2])) > 6;
        }
    // 320 * 180 / 64 = 900, a quarter of the 80 by 45 pixels compared.
    EXPECT_GT(changed, width * height / 64) << "the waves should move";
    EXPECT_TRUE(renderer_->save_png(std::filesystem::current_path() / "render_output" / "all_kinds.png"));
    for (MeshId id : {water, road, box}) renderer_->release(id);
}

TEST_F(GlScene, ImGuiDrawsOverTheWindow) {
    std::string error;
    // Held by a local smart pointer, so the layer is gone before the suite deletes the window it
    // was created on.
    auto ui = ImGuiLayer::create(*window_, error);
    ASSERT_NE(ui, nullptr) << error;
    renderer_->set_target(nullptr);
    // The drawable size is asked for because it can differ from the size requested for the window.
    renderer_->resize(window_->drawable_size().x, window_->drawable_size().y);
    FrameData frame;
    // Drawn before the UI frame, since the text has to end up on top of the scene.
    renderer_->render(frame);
    ui->begin_frame();
    ImGui::PushFont(ui->font(44, true));
    ImGui::GetForegroundDrawList()->AddText(ImVec2(10, 10), IM_COL32(255, 0, 0, 255), "HAZARD");
    ImGui::PopFont();
    ui->end_frame();
    EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Framebuffer 0 is the window's own. It is read before any buffer swap, after which its
    // contents would no longer be defined.
    const std::vector<std::uint8_t> px = read_framebuffer(0, window_->drawable_size().x, window_->drawable_size().y, true);
    int red = 0;
    // Counts only nearly pure red pixels, so the blended edges of the letters are mostly left out.
    for (std::size_t i = 0; i < px.size(); i += 4) red += px[i] > 200 && px[i + 1] < 60 && px[i + 2] < 60;
    EXPECT_GT(red, 20) << "the text should be on screen";
}

}  // namespace
