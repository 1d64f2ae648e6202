// The parts of the composed models are drawn about their joints: part meshes on their own, a fixture
// figure and helicopter posed at their joints, and the game's figures and cars standing on the ground.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <spdlog/spdlog.h>

#include "engine/anim/register.h"
#include "engine/core/engine.h"
#include "engine/io/content_loader.h"
#include "engine/physics/scene_physics.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/scene_components.h"
#include "packages/path/register.h"

namespace {

using namespace engine;
using namespace engine::render;

Bounds mesh_bounds(const MeshData& mesh) { return mesh.bounds(); }

// Every part shape, with the model it comes from.
struct PartCase {
    std::string model;
    std::string part;
};

const Model& model_named(const std::string& name) {
    static const Model car = mesh_builder::car(), person = mesh_builder::person(),
                       helicopter = mesh_builder::helicopter();
    return name == "car" ? car : name == "person" ? person : helicopter;
}

TEST(ModelParts, EachPartShapeIsItsSubMeshMovedSoThePivotIsTheOrigin) {
    int checked = 0;
    for (const std::string& shape : known_shapes()) {
        const auto colon = shape.find(':');
        if (colon == std::string::npos) continue;
        const Model& model = model_named(shape.substr(0, colon));
        const ModelPart* part = model.part(shape.substr(colon + 1));
        ASSERT_NE(part, nullptr) << shape;
        bool known = false;
        const Bounds drawn = mesh_bounds(build_shape(shape, Vec3(1.0f), Vec4(1.0f), 1, &known));
        ASSERT_TRUE(known) << shape;
        const Bounds in_model = model.mesh.submesh_bounds(part->submesh);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(drawn.min[axis] + part->pivot[axis], in_model.min[axis], 1e-4f) << shape << " axis " << axis;
            EXPECT_NEAR(drawn.max[axis] + part->pivot[axis], in_model.max[axis], 1e-4f) << shape << " axis " << axis;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 12);
}

TEST(ModelParts, JointsSitWhereThePartsTurn) {
    // Expected lowest and highest y of each part about its pivot, within 3 cm.
    const struct {
        const char* shape;
        float min_y, max_y;
    } cases[] = {
        {"person:leg_l", -0.9f, 0.0f},   {"person:leg_r", -0.9f, 0.0f},  // hip to sole
        {"person:arm_l", -0.72f, 0.0f},  {"person:arm_r", -0.72f, 0.0f}, // shoulder to hand
        {"person:head", 0.03f, 0.36f},                                    // on the neck
        {"person:torso", -0.1f, 0.59f},                                   // belt to shoulders
        {"helicopter:main_rotor", -0.03f, 0.03f},                         // a flat cross on its hub
    };
    for (const auto& c : cases) {
        const Bounds b = mesh_bounds(build_shape(c.shape, Vec3(1.0f)));
        EXPECT_NEAR(b.min.y, c.min_y, 0.03f) << c.shape;
        EXPECT_NEAR(b.max.y, c.max_y, 0.03f) << c.shape;
    }
    // The rotor turns about its own centre, the tail rotor about its hub.
    for (const char* rotor : {"helicopter:main_rotor", "helicopter:tail_rotor"}) {
        const Vec3 centre = mesh_bounds(build_shape(rotor, Vec3(1.0f))).centre();
        EXPECT_LT(glm::length(centre), 0.01f) << rotor;
    }
}

// World-space bounds of the meshes of `root`'s descendants (and its own), posed as they stand.
Bounds world_bounds(const Object& root) {
    Bounds out;
    std::vector<const Object*> todo{&root};
    while (!todo.empty()) {
        const Object* o = todo.back();
        todo.pop_back();
        if (!o->active_self()) continue;
        for (const Object* c : o->children()) todo.push_back(c);
        const auto* filter = o->get_component<MeshFilter>();
        if (!filter) continue;
        const Mat4& m = o->world_matrix();
        for (const glm::vec3& p : filter->mesh().positions) {
            const glm::vec3 w = glm::vec3(m * glm::vec4(p, 1.0f));
            out.min = glm::min(out.min, w);
            out.max = glm::max(out.max, w);
        }
    }
    return out;
}

class PlacedParts : public ::testing::Test {
protected:
    Engine engine{EngineConfig{true, 1}};
    std::unique_ptr<physics::PhysicsSystem> physics;
    std::unique_ptr<io::ContentLoader> loader;

    void SetUp() override {
        spdlog::set_level(spdlog::level::warn);
        auto& types = engine.types();
        anim::register_anim_types(types);
        physics::register_physics_types(types);
        register_render_types(types);
        pkg::path::register_path_types(types);
        physics = std::make_unique<physics::PhysicsSystem>(engine);
        engine.add_subsystem(*physics);
        engine.set_service<physics::PhysicsSystem>(physics.get());
    }
    void TearDown() override {
        for (Object* r : std::vector<Object*>(engine.roots())) engine.destroy(*r);
        engine.run_frame(0.0);
    }
    Object& place(const std::string& root, const std::string& prefab) {
        loader = std::make_unique<io::ContentLoader>(engine, root);
        return loader->instantiate(prefab);
    }
    static const Object& part(const Object& o, const char* path) {
        const Object* p = o.find_descendant(path);
        if (!p) throw std::runtime_error(std::string("no part ") + path);
        return *p;
    }
};

TEST_F(PlacedParts, PosedFixtureTurnsEachPartAboutItsJoint) {
    // Built as a one-object scene, the way a scenario spawns a fixture file.
    const std::string file = HR_SOURCE_DIR "/tests/fixtures/figures/figures.json";
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    loader = std::make_unique<io::ContentLoader>(engine, HR_CONTENT_DIR);
    const auto roots = loader->build_scene(file, Json{{"objects", Json::array({Json::parse(in)})}});
    ASSERT_EQ(roots.size(), 1u);
    engine.run_frame(0.0);
    const Object& root = *roots.front();
    const Object& person = part(root, "Person");
    // Standing on the ground, head at the height the model has.
    const Bounds body = world_bounds(person);
    EXPECT_NEAR(body.min.y, 0.0f, 0.02f);
    EXPECT_NEAR(body.max.y, 1.84f, 0.02f);
    // The right leg stands; the left one, swung 30 degrees, stays on its hip and lifts its foot.
    EXPECT_NEAR(world_bounds(part(person, "LegR")).min.y, 0.0f, 0.02f);
    const Bounds swung = world_bounds(part(person, "LegL"));
    EXPECT_GT(swung.min.y, 0.05f);
    EXPECT_LT(swung.max.y, 0.95f);
    EXPECT_GT(swung.max.y, 0.8f);
    // The raised arm reaches out sideways from the shoulder, at shoulder height.
    const Bounds arm = world_bounds(part(person, "ArmR"));
    EXPECT_NEAR(arm.max.x, 0.31f + 0.72f, 0.04f);
    EXPECT_NEAR(arm.centre().y, 1.42f, 0.1f);
    EXPECT_GT(arm.min.x, 0.2f);

    const Object& heli = part(root, "Helicopter");
    EXPECT_NEAR(world_bounds(heli).min.y, 0.08f, 0.02f);  // on its skids
    const Bounds rotor = world_bounds(part(heli, "MainRotor"));
    EXPECT_LT(glm::length(rotor.centre() - Vec3(10.0f, 2.55f, 0.0f)), 0.01f);
    EXPECT_NEAR(rotor.max.y, 2.58f, 0.01f);
}

TEST_F(PlacedParts, GameFiguresAndCarsStandOnTheGround) {
    // The prefabs the levels and the menu place, at the origin: lowest and highest point.
    const struct {
        const char* prefab;
        float min_y, max_y;
    } cases[] = {
        {"setpieces/person", 0.0f, 1.84f},    {"setpieces/walker", 0.0f, 1.84f},
        {"cars/car0_look", 0.0f, 1.465f},     {"cars/car1_look", 0.0f, 1.24f},
        {"cars/car2_look", 0.0f, 1.92f},      {"cars/car3_look", 0.0f, 1.06f},
        {"setpieces/traffic_car", 0.35f, 1.35f},  // body and cabin only: the sills at wheel height
    };
    for (const auto& c : cases) {
        const Bounds b = world_bounds(place(HR_CONTENT_DIR, c.prefab));
        EXPECT_NEAR(b.min.y, c.min_y, 0.03f) << c.prefab;
        EXPECT_NEAR(b.max.y, c.max_y, 0.03f) << c.prefab;
    }
}

}  // namespace
