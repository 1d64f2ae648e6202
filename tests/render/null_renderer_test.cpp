// Frame planning through the headless renderer: instancing, culling, bad items, draw order and
// the shadow box.
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/render/draw_planner.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/null_renderer.h"

namespace {

using namespace engine::render;
namespace mb = engine::render::mesh_builder;

// A camera at the origin looking down +Z, and a renderer with a box (12 triangles) and a car.
class Planning : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so each one starts with an empty renderer, the
    // same two meshes and a frame without items. The car's Model is kept next to its id because
    // tests look up sub-mesh indices and sizes in it. The culling test relies on the far plane of
    // 200.
    void SetUp() override {
        box = renderer.upload(mb::box({1, 1, 1}));
        car_model = mb::car();
        car = renderer.upload(car_model.mesh);
        frame.camera.position = {0, 0, 0};
        frame.camera.look_at({0, 0, 1});
        frame.camera.far_plane = 200.0f;
    }

    // Makes an item that is moved but not turned or scaled; a submesh of -1 draws the whole mesh.
    DrawItem item(MeshId mesh, glm::vec3 at, Material::Kind kind = Material::Lit, int submesh = -1) {
        DrawItem d;
        d.mesh = mesh;
        d.model = glm::translate(glm::mat4(1.0f), at);
        d.material.kind = kind;
        d.submesh = submesh;
        return d;
    }

    NullRenderer renderer{1280, 720};
    Model car_model;
    MeshId box, car;
    FrameData frame;
};

TEST_F(Planning, IdenticalItemsShareOneInstancedDraw) {
    // Five rows of ten, x from -5 to 4 and z from 10 to 14, all inside the view so that none is
    // culled from the count.
    for (int i = 0; i < 50; ++i) frame.items.push_back(item(box, {float(i % 10) - 5.0f, 0.0f, 10.0f + float(i / 10)}));
    renderer.render(frame);
    const RenderStats& s = renderer.stats();
    EXPECT_EQ(s.batches, 1);
    EXPECT_EQ(s.instances, 50);
    EXPECT_EQ(s.triangles, 1 + 50 * 12);  // the sky is one triangle
    EXPECT_EQ(s.shadow_draw_calls, 1);
    EXPECT_EQ(s.draw_calls, 1 + 1 + 1);  // sky, boxes, boxes into the shadow map
    ASSERT_EQ(renderer.last_plan().main.size(), 1u);
    EXPECT_EQ(renderer.last_plan().main[0].instance_count, 50u);
}

TEST_F(Planning, MeshKindAndSubmeshSplitBatches) {
    const int wheel = car_model.mesh.find_submesh("wheel_fl");
    const std::uint32_t wheel_triangles = static_cast<std::uint32_t>(car_model.mesh.submeshes[std::size_t(wheel)].indices.size() / 3);
    // Seven items for five batches: the first and third boxes have to share one although an
    // emissive box stands between them in the list.
    frame.items = {item(box, {0, 0, 5}),           item(box, {1, 0, 5}, Material::Emissive),
                   item(box, {2, 0, 5}),           item(car, {0, 0, 8}),
                   item(car, {0, 0, 9}, Material::Lit, wheel), item(car, {0, 0, 10}, Material::Lit, wheel),
                   item(box, {0, -1, 6}, Material::Water)};
    renderer.render(frame);
    const DrawPlan& plan = renderer.last_plan();
    ASSERT_EQ(plan.main.size(), 5u);  // boxes, car, car wheels, emissive box, water box
    EXPECT_EQ(renderer.stats().instances, 7);
    EXPECT_EQ(plan.main.back().kind, Material::Water) << "water is blended over everything else";
    // Adds up the triangles from the plan itself, starting with 1 for the sky, and compares the
    // sum with the statistics.
    std::int64_t triangles = 1;
    for (const Batch& b : plan.main) {
        triangles += (b.index_count / 3) * b.instance_count;
        // The whole car is drawn once, so a car batch with two instances is the one with the
        // wheels.
        if (b.mesh == car && b.instance_count == 2) {
            EXPECT_EQ(b.index_count / 3, wheel_triangles);
        }
    }
    EXPECT_EQ(renderer.stats().triangles, triangles);
    // Water never casts a shadow; lit and emissive items do.
    EXPECT_EQ(plan.shadow.size(), 4u);
}

// Past the far plane, where the fog is full, a hill or a tower on the skyline is drawn whole (its
// depth clamped) rather than sliced by the plane; small things there and anything much further are not.
TEST_F(Planning, PastTheFarPlaneInFullFogOnlyLargeShapesAreDrawn) {
    auto big = [&](glm::vec3 at) {
        DrawItem d = item(box, at);
        d.model = glm::scale(d.model, glm::vec3(40.0f));
        return d;
    };
    frame.fog.start = 50.0f;
    frame.fog.end = 150.0f;  // full before the far plane (200 m)
    frame.items = {big({0, 0, 400}), item(box, {0, 0, 400}), big({0, 0, 1000}), item(box, {0, 0, 100})};
    renderer.render(frame);
    EXPECT_TRUE(renderer.last_plan().depth_clamp);
    EXPECT_EQ(renderer.stats().instances, 2) << "the near box and the big one just past the far plane";

    frame.fog.end = 300.0f;  // the fog is not full at the far plane: nothing past it is drawn
    renderer.render(frame);
    EXPECT_FALSE(renderer.last_plan().depth_clamp);
    EXPECT_EQ(renderer.stats().instances, 1);
}

TEST_F(Planning, ItemsOutOfViewAreCulledNotDrawn) {
    // In order: in view, behind the camera, beyond the far plane, far off to the side, and around
    // the camera itself.
    frame.items = {item(box, {0, 0, 10}), item(box, {0, 0, -10}), item(box, {0, 0, 500}), item(box, {100, 0, 10}),
                   item(box, {0, 0, 0.05f})};
    renderer.render(frame);
    EXPECT_EQ(renderer.stats().instances, 2);  // in front, and the one the camera stands in
    EXPECT_EQ(renderer.stats().culled, 3);
    // A big scale keeps a far-off centre in view.
    DrawItem huge = item(box, {0, 0, 205});
    // The centre at z 205 is past the far plane, but scaling by 20 makes the box reach 10 units
    // each way, so its near side is at 195. Culling therefore has to test scaled bounds and not
    // just the centre.
    huge.model = glm::scale(huge.model, glm::vec3(20.0f));
    frame.items = {huge};
    renderer.render(frame);
    EXPECT_EQ(renderer.stats().instances, 1);
}

TEST_F(Planning, BadItemsAreSkippedAndCounted) {
    const MeshId gone = renderer.upload(mb::box({1, 1, 1}));
    renderer.release(gone);
    EXPECT_FALSE(renderer.has_mesh(gone));
    DrawItem not_finite = item(box, {0, 0, 5});
    // glm stores matrices by column, and column 3 holds the translation.
    not_finite.model[3].x = std::nanf("");
    // Six bad items: an empty id, an id never issued, a released one, sub-mesh 1 of a box that has
    // just sub-mesh 0, sub-mesh -2, and a matrix with a NaN. The last item is valid and must still
    // be drawn.
    frame.items = {item(MeshId{}, {0, 0, 5}), item(MeshId{999}, {0, 0, 5}), item(gone, {0, 0, 5}),
                   item(box, {0, 0, 5}, Material::Lit, 1), item(box, {0, 0, 5}, Material::Lit, -2), not_finite,
                   item(box, {0, 0, 5}, Material::Lit, 0)};
    // Three frames and still a count of 6, not 18: the statistics start again with each render.
    for (int frame_no = 0; frame_no < 3; ++frame_no) renderer.render(frame);
    EXPECT_EQ(renderer.stats().skipped, 6);
    EXPECT_EQ(renderer.stats().instances, 1);
}

TEST_F(Planning, InvalidMeshesGetNoId) {
    MeshData broken = mb::box({1, 1, 1});
    broken.submeshes[0].indices.push_back(1000);
    EXPECT_FALSE(renderer.upload(broken).valid());
    EXPECT_FALSE(renderer.upload(MeshData{}).valid());
    EXPECT_EQ(renderer.mesh_count(), 2u);  // the fixture's box and car only
}

TEST_F(Planning, ShadowsOffMeansNoShadowPass) {
    frame.items = {item(box, {0, 0, 5})};
    frame.light.shadows = false;
    renderer.render(frame);
    EXPECT_EQ(renderer.stats().shadow_draw_calls, 0);
    // The sky and the box; with shadows on, the box would be drawn a second time into the shadow
    // map.
    EXPECT_EQ(renderer.stats().draw_calls, 2);
}

TEST_F(Planning, ParticlesAndTrailsAddOneDrawEach) {
    for (int i = 0; i < 30; ++i) {
        ParticleBillboard p;
        // 7 and 30 share no factor, so the depths take each value from 2 to 31 once, in mixed
        // order: 2, 9, 16 and so on. The list is therefore unsorted when it reaches the planner.
        p.position = {0.0f, 0.0f, 2.0f + float((i * 7) % 30)};
        p.additive = i % 2 == 0;
        frame.particles.push_back(p);
    }
    frame.trails = {TrailStrip{{{0, 0, 5}, {0, 0, 6}, {0, 0, 7}}}, TrailStrip{{{1, 0, 5}}}, TrailStrip{{{2, 0, 5}, {2, 0, 6}}}};
    renderer.render(frame);
    const RenderStats& s = renderer.stats();
    EXPECT_EQ(s.particles, 30);
    EXPECT_EQ(s.trail_segments, 3);  // a one-point trail draws nothing
    // Sky, particles and trails. Additive and ordinary particles share a single draw, and so do
    // the trails.
    EXPECT_EQ(s.draw_calls, 1 + 1 + 1);
    EXPECT_EQ(s.triangles, 1 + 30 * 2 + 3 * 2);
    const auto& order = renderer.last_plan().particle_order;
    ASSERT_EQ(order.size(), 30u);
    // Blending needs the farthest particle first, and from this camera a larger z is farther. The
    // order holds indices into frame.particles, which itself stays as it was.
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_GE(frame.particles[order[i - 1]].position.z, frame.particles[order[i]].position.z);
}

TEST(ShadowBox, HoldsTheCamerasNearViewFromEveryAngle) {
    // The first light points straight down, parallel to the usual up axis, which leaves a look-at
    // matrix without a sideways direction unless another axis is chosen. The last case sits
    // thousands of units out, where floats are coarser.
    const struct {
        const char* name;
        glm::vec3 eye, target, light;
    } cases[] = {
        {"level, light from above", {0, 2, 0}, {0, 2, 10}, {0, -1, 0}},
        {"down a slope, low sun", {50, 30, -20}, {60, 0, 40}, {-1, -0.2f, 0.3f}},
        {"looking up", {0, 1, 0}, {0, 50, 5}, {0.3f, -1, 0.2f}},
        {"far from the origin", {4000, 5, -3000}, {4000, 5, -2990}, {-0.4f, -1, 0.3f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Camera cam;
        cam.position = c.eye;
        cam.look_at(c.target);
        cam.far_plane = 500.0f;
        DirectionalLight light;
        light.direction = c.light;
        light.shadow_distance = 60.0f;
        const glm::mat4 box = fit_shadow_box(cam, light, 16.0f / 9.0f, 2048);
        Camera slice = cam;
        // Shadows cover the first 60 units of a view that reaches 500, so the corners to test are
        // those of a camera cut off at that distance.
        slice.far_plane = 60.0f;
        const glm::mat4 inv = glm::inverse(slice.projection(16.0f / 9.0f) * slice.view());
        for (int i = 0; i < 8; ++i) {
            // The three low bits of i choose the corner of the clip cube: 5 gives (1, -1, 1).
            // Dividing by w afterwards is needed because the inverse of a perspective projection
            // does not leave w at 1.
            glm::vec4 w = inv * glm::vec4((i & 1) ? 1 : -1, (i & 2) ? 1 : -1, (i & 4) ? 1 : -1, 1);
            const glm::vec4 p = box * (w / w.w);
            EXPECT_LE(std::abs(p.x), 1.0f + 1e-3f);
            EXPECT_LE(std::abs(p.y), 1.0f + 1e-3f);
            EXPECT_LE(std::abs(p.z), 1.0f + 1e-3f);
        }
    }
}

}  // namespace
