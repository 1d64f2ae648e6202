// The render system's walk of the scene, drawn through the null renderer.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"
#include "engine/fx/particle_system.h"
#include "engine/fx/trail_renderer.h"
#include "engine/physics/scene_physics.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/null_renderer.h"
#include "engine/render/render_system.h"
// After the renderer headers: it adds the scene Camera next to the frame's.
#include "engine/render/scene_components.h"

namespace {

using namespace engine;
using namespace engine::render;

// Builds small scenes and checks what the render system makes of them: the chosen camera, the
// drawn items, light, particles and trails. Tests either call build_frame and read the frame data,
// or call render and read the statistics and mesh counts it leaves behind. The tests after the
// fixture's own cover the shape builder, sharing of mesh data, drawing of physics bodies and
// reading a shape from content.
class RenderSystemTest : public ::testing::Test {
protected:
    Engine engine{EngineConfig{true, 1}};
    // Declared before the system, which is built on it and so must be destroyed first.
    NullRenderer renderer{1280, 720};
    RenderSystem system{renderer};

    // Each call adds the most recently enabled camera, so the order of calls decides ties between
    // equal priorities.
    scene::Camera& camera(const std::string& name, int priority, Vec3 at = Vec3(0.0f)) {
        Object& o = engine.create_object(name);
        o.set_position(at);
        auto& c = o.add_component<scene::Camera>();
        c.priority = priority;
        return c;
    }
    // The shape and colour sit on the filter, while the renderer component makes the object drawn.
    // The object is returned so a test can move, hide or reparent it.
    Object& prop(const std::string& name, const std::string& shape, Vec3 at, Vec4 colour = Vec4(1.0f)) {
        Object& o = engine.create_object(name);
        o.set_position(at);
        auto& f = o.add_component<MeshFilter>();
        f.shape = shape;
        f.colour = colour;
        o.add_component<MeshRenderer>();
        return o;
    }
    // Starts from an empty FrameData on each call, so nothing carries over from an earlier frame
    // of the same test.
    FrameData frame() {
        FrameData f;
        system.build_frame(engine, f);
        return f;
    }
};

// glm indexes the column first, so a[3] holds the translation. Comparing element by element lets a
// failure name the place that differs.
void expect_matrix_near(const Mat4& a, const Mat4& b) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], 1e-4f) << "column " << c << " row " << r;
}

TEST_F(RenderSystemTest, HighestPriorityCameraWinsAndTiesGoToTheLatestEnabled) {
    EXPECT_EQ(RenderSystem::pick_camera(engine), nullptr);
    auto& low = camera("Low", 0, {1, 0, 0});
    auto& high = camera("High", 5, {2, 0, 0});
    auto& tie = camera("Tie", 5, {3, 0, 0});
    // High and Tie both have priority 5; Tie was enabled later, so it wins and the frame's camera
    // stands at its x of 3.
    EXPECT_EQ(RenderSystem::pick_camera(engine), &tie);
    EXPECT_FLOAT_EQ(frame().camera.position.x, 3.0f);

    // Enabling again makes a camera the latest of its priority.
    high.set_enabled(false);
    EXPECT_EQ(RenderSystem::pick_camera(engine), &tie);
    high.set_enabled(true);
    EXPECT_EQ(RenderSystem::pick_camera(engine), &high);

    // Deactivating objects switches views down the priorities.
    high.object().set_active(false);
    tie.object().set_active(false);
    EXPECT_EQ(RenderSystem::pick_camera(engine), &low);
    tie.object().set_active(true);
    EXPECT_EQ(RenderSystem::pick_camera(engine), &tie);
}

TEST_F(RenderSystemTest, CameraLooksDownItsObjectsForwardAxis) {
    auto& cam = camera("Cam", 0, {0, 2, -5});
    cam.fov = 45.0f;
    cam.object().set_euler({0, 90, 0});  // +Z turned to +X
    const FrameData f = frame();
    // The frame's camera looks along its own +Z, so turning that axis by its rotation must give
    // the object's forward axis.
    const Vec3 forward = f.camera.rotation * Vec3(0, 0, 1);
    EXPECT_NEAR(forward.x, cam.object().forward().x, 1e-4f);
    EXPECT_NEAR(forward.z, cam.object().forward().z, 1e-4f);
    EXPECT_FLOAT_EQ(f.camera.fov_y_degrees, 45.0f);
    EXPECT_FLOAT_EQ(f.camera.position.y, 2.0f);
}

TEST_F(RenderSystemTest, SmallSceneFillsTheFrame) {
    camera("Cam", 0, {0, 2, -10});
    Object& sun = engine.create_object("Sun");
    sun.set_euler({90, 0, 0});
    auto& light = sun.add_component<Light>();
    light.intensity = 0.5f;

    Object& crate = prop("Crate", "box", {1, 0, 3});
    crate.get_component<MeshRenderer>()->material = MaterialKind::emissive;
    Object& child = prop("Lamp", "sphere", {0, 0, 0});
    // Lamp becomes a child of Crate, so its matrix in the frame has to include the parent's
    // position.
    child.set_parent(&crate, false);
    child.set_local_position({0, 2, 0});
    Object& hidden = prop("Hidden", "box", {0, 0, 0});
    hidden.set_active(false);
    Object& off = prop("Off", "box", {0, 0, 0});
    off.get_component<MeshRenderer>()->set_enabled(false);
    // A renderer with no filter beside it has no mesh to draw, and must be passed over without
    // failing.
    engine.create_object("NoFilter").add_component<MeshRenderer>();

    Object& fire = engine.create_object("Fire");
    auto& ps = fire.add_component<fx::ParticleSystem>();
    ps.emit(5);

    const FrameData f = frame();
    // Five objects carry a MeshRenderer, but only Crate and Lamp count: Hidden is inactive, Off
    // has its renderer disabled and NoFilter has no shape.
    ASSERT_EQ(f.items.size(), 2u);
    EXPECT_EQ(f.items[0].material.kind, Material::Emissive);
    expect_matrix_near(f.items[0].model, crate.world_matrix());
    // The parent's (1, 0, 3) plus the local (0, 2, 0) gives (1, 2, 3), as the crate is neither
    // turned nor scaled.
    expect_matrix_near(f.items[1].model, glm::translate(Mat4(1.0f), Vec3(1, 2, 3)));
    EXPECT_NE(f.items[0].mesh, f.items[1].mesh);
    EXPECT_NEAR(f.light.direction.y, sun.forward().y, 1e-5f);
    EXPECT_FLOAT_EQ(f.light.intensity, 0.5f);
    EXPECT_EQ(f.particles.size(), 5u);

    system.render(engine);
    // Each of the two items is either drawn or culled, so the sum holds whatever the camera's view
    // leaves out.
    EXPECT_EQ(system.last_stats().instances + system.last_stats().culled, 2);
    EXPECT_GT(system.last_stats().triangles, 0);
}

TEST_F(RenderSystemTest, TrailsBecomeStripsFromOldestToNewest) {
    Object& car = engine.create_object("Car");
    auto& trail = car.add_component<fx::TrailRenderer>();
    trail.width = 0.8f;
    // The car moves one unit along +Z per frame, so a point's z tells its age: the smaller it is,
    // the older the point.
    for (int i = 0; i < 10; ++i) {
        car.set_position({0, 0, float(i)});
        engine.run_headless_frame();
    }
    const FrameData f = frame();
    ASSERT_EQ(f.trails.size(), 1u);
    ASSERT_GE(f.trails[0].points.size(), 2u);
    EXPECT_LT(f.trails[0].points.front().z, f.trails[0].points.back().z);
    // The start is the oldest end of the strip, which may be narrower than the newest end but not
    // wider.
    EXPECT_LE(f.trails[0].width_start, f.trails[0].width_end);
}

TEST_F(RenderSystemTest, RepeatedPropsShareOneMeshAndDrawInstanced) {
    // The cones stand in 10 rows of 20, with x from -30 to 27 and z from 0 to 27. The camera is
    // placed behind and above so that all 200 are in view, as the instance count below requires.
    camera("Cam", 0, {0, 30, -60});
    for (int i = 0; i < 200; ++i) {
        // Colours differ: they go into the instance tint, not the mesh.
        const float shade = float(i % 7) / 7.0f;
        prop("Cone" + std::to_string(i), "traffic_cone", {float(i % 20) * 3.0f - 30.0f, 0.0f, float(i / 20) * 3.0f},
             {shade, 0.5f, 1.0f - shade, 1.0f});
    }
    system.render(engine);
    EXPECT_EQ(system.uploaded_meshes(), 1u);
    EXPECT_EQ(renderer.mesh_count(), 1u);
    EXPECT_EQ(system.last_stats().instances, 200);
    // A limit of 4 calls for 200 cones rules out drawing them one at a time, while leaving the
    // renderer some room in how it batches.
    EXPECT_LE(system.last_stats().draw_calls, 4);
    const FrameData& f = system.last_frame();
    // Neighbours get different shades, 0 and 1/7 for the first two, so their tints must differ
    // even though they share a mesh.
    EXPECT_NE(f.items[0].material.tint, f.items[1].material.tint);
}

TEST_F(RenderSystemTest, MeshesUploadOncePerChange) {
    Object& a = prop("A", "box", {0, 0, 0});
    prop("B", "box", {2, 0, 0});
    system.render(engine);
    // The second render finds the shared box already uploaded, so the count stays at 1 for both
    // props and both frames.
    system.render(engine);
    EXPECT_EQ(renderer.mesh_count(), 1u);

    // A run-time mesh, then a change of shape: each uploads once more.
    auto& filter = *a.get_component<MeshFilter>();
    MeshData tri;
    tri.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The same three vertices are listed in both winding orders, (0, 1, 2) and (2, 1, 0), which
    // gives the triangle two faces.
    tri.submeshes = {SubMesh{"main", {0, 1, 2, 2, 1, 0}}};
    const uint64_t before = filter.revision();
    filter.set_mesh(tri);
    EXPECT_GT(filter.revision(), before);
    system.render(engine);
    system.render(engine);
    // The box that B still uses, plus the new triangle. The second render of the unchanged
    // triangle adds nothing.
    EXPECT_EQ(renderer.mesh_count(), 2u);
    EXPECT_EQ(filter.mesh().vertex_count(), 3u);

    auto& other = *engine.find_by_name("B")->get_component<MeshFilter>();
    // Writing the field is enough; no setter has to be called for the next render to pick up the
    // new shape.
    other.shape = "cylinder";
    system.render(engine);
    // Box, triangle and cylinder: the box still counts although neither prop uses it now.
    EXPECT_EQ(renderer.mesh_count(), 3u);
}

TEST(MeshFilterShapes, EveryListedShapeBuildsAValidMesh) {
    // Names with a colon pick one part of a model, as in car:body; the others are whole shapes.
    const char* shapes[] = {"box", "wedge", "cylinder", "cone", "sphere", "capsule", "plane", "torus", "tree",
                            "rock", "barrel", "traffic_cone", "road", "checkpoint_arch", "finish_banner",
                            "car_wheel", "car:body", "car:cabin", "person:head", "person:torso", "person:arm_l",
                            "person:arm_r", "person:leg_l", "person:leg_r", "helicopter:body", "helicopter:tail",
                            "helicopter:main_rotor", "helicopter:tail_rotor"};
    for (const char* shape : shapes) {
        // Starts at the opposite of the expected answer, so the check fails if build_shape does
        // not set it.
        bool known = false;
        const MeshData mesh = build_shape(shape, Vec3(2.0f, 3.0f, 4.0f), Vec4(1.0f), 1, &known);
        EXPECT_TRUE(known) << shape;
        EXPECT_GT(mesh.triangle_count(), 0u) << shape;
        // An empty string from validate means that it found nothing wrong.
        EXPECT_EQ(mesh.validate(), "") << shape;
    }
    // Sizes are full extents for the primitives.
    const Bounds box = build_shape("box", {2, 3, 4}).bounds();
    EXPECT_NEAR(box.size().x, 2.0f, 1e-4f);
    EXPECT_NEAR(box.size().z, 4.0f, 1e-4f);
    const Bounds cyl = build_shape("cylinder", {1, 5, 0}).bounds();
    EXPECT_NEAR(cyl.size().y, 5.0f, 1e-4f);
    // The tolerance is wider here because a cylinder's round side is made of flat facets, which
    // need not reach the full diameter.
    EXPECT_NEAR(cyl.size().x, 1.0f, 0.05f);
    const Bounds road = build_shape("road", {8, 0, 30}).bounds();
    EXPECT_NEAR(road.size().z, 30.0f, 1e-3f);
    // A model part is only that part.
    EXPECT_LT(build_shape("car:cabin", Vec3(1.0f)).vertex_count(), mesh_builder::car().mesh.vertex_count());
}

TEST(MeshFilterShapes, BadShapesAndSizesStillGiveAMesh) {
    // These cover an empty name, an unknown shape, a known model with an empty or unknown part, an
    // unknown model and a lone separator. Each still yields a mesh with triangles, so a caller
    // always has something to draw.
    for (const char* shape : {"", "pyramid", "car:", "car:spoiler", "dragon:head", ":"}) {
        bool known = true;
        const MeshData mesh = build_shape(shape, Vec3(1.0f), Vec4(1.0f), 1, &known);
        EXPECT_FALSE(known) << shape;
        EXPECT_EQ(mesh.validate(), "") << shape;
        EXPECT_GT(mesh.triangle_count(), 0u) << shape;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Zero, negative, NaN and infinite sizes must all end as a finite extent above 0, or the
    // bounds of the mesh would be of no use.
    for (Vec3 size : {Vec3(0.0f), Vec3(-1.0f), Vec3(nan), Vec3(std::numeric_limits<float>::infinity())}) {
        const MeshData mesh = build_shape("sphere", size);
        EXPECT_EQ(mesh.validate(), "");
        const Vec3 extent = mesh.bounds().size();
        EXPECT_TRUE(std::isfinite(extent.x) && extent.x > 0.0f);
    }
}

TEST(MeshFilterShapes, SameShapeSharesTheMeshData) {
    Engine engine{EngineConfig{true, 1}};
    auto& a = engine.create_object("A").add_component<MeshFilter>();
    auto& b = engine.create_object("B").add_component<MeshFilter>();
    a.shape = b.shape = "rock";
    // Equal settings give the same shared mesh. Seed and colour are part of what tells meshes
    // apart, so changing either one gives b a different mesh.
    EXPECT_EQ(a.shared_mesh(), b.shared_mesh());
    b.seed = 7;
    EXPECT_NE(a.shared_mesh(), b.shared_mesh());
    b.seed = 1;
    b.colour = {1, 0, 0, 1};
    EXPECT_NE(a.shared_mesh(), b.shared_mesh());
    // The filter's colour multiplies the vertex colours: (1, 0, 0, 1) keeps red and alpha and
    // turns green and blue to 0.
    EXPECT_EQ(b.mesh().colours.front(), Vec4(a.mesh().colours.front().r, 0, 0, a.mesh().colours.front().a));
}

TEST(PhysicsDrawing, MovingBodiesAndTheirChildrenDrawAtTheInterpolatedPose) {
    Engine engine{EngineConfig{true, 1}};
    physics::PhysicsSystem physics(engine);
    // Physics is registered twice for two uses: as a subsystem it is stepped by run_frame, and as
    // a service it can be looked up through the engine.
    engine.add_subsystem(physics);
    engine.set_service<physics::PhysicsSystem>(&physics);

    Object& ball = engine.create_object("Ball");
    ball.set_position({0, 10, 0});
    ball.add_component<physics::SphereCollider>();
    ball.add_component<physics::Rigidbody>();
    ball.add_component<MeshFilter>().shape = "sphere";
    ball.add_component<MeshRenderer>();
    Object& decal = engine.create_object("Decal", &ball);
    decal.set_local_position({0, 1, 0});
    decal.add_component<MeshFilter>();
    decal.add_component<MeshRenderer>();

    // Frames of a size that leaves part of a step in the accumulator.
    for (int i = 0; i < 7; ++i) engine.run_frame(0.013);
    EXPECT_LT(ball.position().y, 10.0f);

    NullRenderer renderer;
    RenderSystem system(renderer);
    FrameData f;
    system.build_frame(engine, f);
    ASSERT_EQ(f.items.size(), 2u);
    // The expected height comes from render_pose, not from position, since the drawn pose lies
    // between physics steps.
    const physics::Pose pose = physics.render_pose(ball);
    EXPECT_NEAR(f.items[0].model[3].y, pose.position.y, 1e-4f);
    // The decal has no body of its own. It must follow the ball's drawn pose, one unit higher by
    // its local offset.
    EXPECT_NEAR(f.items[1].model[3].y, pose.position.y + 1.0f, 1e-4f);
    expect_matrix_near(RenderSystem::draw_matrix(engine, decal), f.items[1].model);
    // physics is destroyed before engine, being declared later, so the engine has to let go of it
    // first.
    engine.remove_subsystem(physics);
}

}  // namespace

namespace {

// Reads the field through the type registry, by name and from JSON. Here an unknown shape throws,
// whereas build_shape gives a substitute mesh for it.
TEST(MeshFilterShapes, ContentWithAnUnknownShapeIsRefused) {
    engine::TypeRegistry types;
    engine::render::register_render_types(types);
    const engine::ComponentType* type = types.find("MeshFilter");
    ASSERT_NE(type, nullptr);
    const engine::FieldInfo* field = type->find_field("shape");
    ASSERT_NE(field, nullptr);
    engine::render::MeshFilter filter;
    engine::FieldContext ctx;
    field->read(static_cast<engine::Component*>(&filter), engine::Json("helicopter:tail_rotor"), ctx);
    EXPECT_EQ(filter.shape, "helicopter:tail_rotor");
    for (const char* bad : {"pyramid", "car:spoiler", ""})
        EXPECT_THROW(field->read(static_cast<engine::Component*>(&filter), engine::Json(bad), ctx), engine::FieldError)
            << bad;
    EXPECT_THROW(field->read(static_cast<engine::Component*>(&filter), engine::Json(3), ctx), engine::FieldError);
    // The refused reads left the earlier value in place, so a value has to be checked before it is
    // stored.
    EXPECT_EQ(filter.shape, "helicopter:tail_rotor");
    EXPECT_NE(types.find("OnScreenControls"), nullptr);
}

}  // namespace
