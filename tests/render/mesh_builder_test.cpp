// Procedural meshes: closed, outward-facing primitives, the helpers that combine meshes, and the
// named parts of the composed models.
#include <functional>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/render/mesh_builder.h"
#include "tests/render/mesh_test_support.h"

namespace {

using namespace engine::render;
namespace mb = engine::render::mesh_builder;
using render_test::closed_and_consistent;
using render_test::faces_inward;
using render_test::normals_against_winding;

// Builds procedural meshes and models and checks their geometry by numbers, without drawing
// anything. Most tests make a mesh, run its own validate(), then apply the shared checks for
// closed edges, outward faces and normals that agree with the winding, and finally compare bounds
// with values worked out by hand. Two parameterised suites run the same checks over tables of
// primitives and of models with named parts. This helper compares vectors component by component,
// since generated coordinates carry rounding error.
void expect_near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(MeshBuilder, BoxIsTwelveOutwardTriangles) {
    const MeshData m = mb::box({2.0f, 4.0f, 6.0f});
    EXPECT_EQ(m.triangle_count(), 12u);
    ASSERT_EQ(m.submeshes.size(), 1u);
    EXPECT_EQ(m.validate(), "");
    EXPECT_EQ(closed_and_consistent(m), "");
    EXPECT_EQ(faces_inward(m, glm::vec3(0.0f)), 0);
    EXPECT_EQ(normals_against_winding(m), 0);
    // Sizes are full extents about the origin, so 2 by 4 by 6 spans 1, 2 and 3 to either side.
    expect_near(m.bounds().min, {-1.0f, -2.0f, -3.0f});
    expect_near(m.bounds().max, {1.0f, 2.0f, 3.0f});
}

// One row of the table below. `make` is a function so that the mesh is built inside the running
// test and not while gtest registers it; min and max are the expected bounds.
struct Primitive {
    const char* name;
    std::function<MeshData()> make;
    glm::vec3 min, max;
    glm::vec3 inside;  // a point the shape is convex about
};

class Primitives : public ::testing::TestWithParam<Primitive> {};

TEST_P(Primitives, AreClosedOutwardAndSized) {
    const Primitive& p = GetParam();
    const MeshData m = p.make();
    EXPECT_EQ(m.validate(), "");
    EXPECT_GT(m.triangle_count(), 0u);
    // Edges are matched by position and not by index, so vertices duplicated for separate normals
    // or uvs do not count as gaps.
    EXPECT_EQ(closed_and_consistent(m), "");
    EXPECT_EQ(faces_inward(m, p.inside), 0);
    EXPECT_EQ(normals_against_winding(m), 0);
    expect_near(m.bounds().min, p.min, 1e-3f);
    expect_near(m.bounds().max, p.max, 1e-3f);
}

// The three-sided cone has its corners at 0, 120 and 240 degrees, so x runs from -0.5 to 1 and z
// to 0.866 either way. A capsule's height includes its caps: with radius 0.5 and height 1 no
// straight body is left. The wedge needs an inside point off the origin, because its slope passes
// through the origin and a distance of zero from a face counts as inward.
INSTANTIATE_TEST_SUITE_P(
    MeshBuilder, Primitives,
    ::testing::Values(
        Primitive{"wedge", [] { return mb::wedge({2, 1, 4}); }, {-1, -0.5f, -2}, {1, 0.5f, 2}, {0, -0.2f, 0.6f}},
        Primitive{"cylinder", [] { return mb::cylinder(1.0f, 2.0f, 8); }, {-1, -1, -1}, {1, 1, 1}, {}},
        Primitive{"cone", [] { return mb::cone(1.0f, 3.0f, 3); }, {-0.5f, -1.5f, -0.866f}, {1, 1.5f, 0.866f}, {0, -1, 0}},
        Primitive{"sphere", [] { return mb::sphere(2.0f, 6, 8); }, {-2, -2, -2}, {2, 2, 2}, {}},
        Primitive{"capsule", [] { return mb::capsule(0.5f, 3.0f, 6, 8); }, {-0.5f, -1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}, {}},
        Primitive{"capsule without a body", [] { return mb::capsule(0.5f, 1.0f, 6, 8); }, {-0.5f, -0.5f, -0.5f},
                  {0.5f, 0.5f, 0.5f}, {}}),
    [](const auto& param_info) {
        std::string n = param_info.param.name;
        // gtest accepts letters, digits and underscores in a test name, so the spaces of "capsule
        // without a body" have to go.
        for (char& c : n) if (c == ' ') c = '_';
        return n;
    });

// A torus is not convex about any point, so faces_inward cannot judge it. The normals at its two
// rims are checked instead.
TEST(MeshBuilder, TorusIsClosedAndFacesAwayFromItsTube) {
    const MeshData m = mb::torus(2.0f, 0.5f, 12, 6);
    // 12 steps around the ring times 6 around the tube, with two triangles to each quad.
    EXPECT_EQ(m.triangle_count(), 12u * 6u * 2u);
    EXPECT_EQ(closed_and_consistent(m), "");
    EXPECT_EQ(normals_against_winding(m), 0);
    // Faces on the outer rim point away from the hole, on the inner rim towards it.
    int outer_out = 0, inner_in = 0;
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
        const glm::vec2 radial = glm::normalize(glm::vec2(m.positions[i].x, m.positions[i].z));
        const float r = glm::length(glm::vec2(m.positions[i].x, m.positions[i].z));
        // The part of the normal that points away from the axis: positive means outwards, negative
        // towards the hole.
        const float d = glm::dot(radial, glm::vec2(m.normals[i].x, m.normals[i].z));
        // The surface lies between radius 1.5 and 2.5, so the limits pick out the vertices within
        // 0.05 of either rim. Both counters add one for a vertex that points the wrong way, which
        // is why zero is expected.
        if (r > 2.45f) outer_out += d > 0.0f ? 0 : 1;
        if (r < 1.55f) inner_in += d < 0.0f ? 0 : 1;
    }
    EXPECT_EQ(outer_out, 0);
    EXPECT_EQ(inner_in, 0);
}

TEST(MeshBuilder, PlaneCellsFaceUpWithUvsAcross) {
    const MeshData m = mb::plane({10.0f, 4.0f}, 5, 2);
    EXPECT_EQ(m.triangle_count(), 5u * 2u * 2u);
    // Neighbouring cells share their corners, so 5 by 2 cells need 6 by 3 vertices.
    EXPECT_EQ(m.vertex_count(), 6u * 3u);
    EXPECT_EQ(normals_against_winding(m), 0);  // stored normals are +Y, so winding is up too
    for (const glm::vec3& n : m.normals) expect_near(n, {0, 1, 0});
    expect_near(m.bounds().min, {-5, 0, -2});
    expect_near(m.bounds().max, {5, 0, 2});
    // The uvs run once from 0 to 1 over the whole plane, from the first vertex to the last, and do
    // not restart in each cell.
    EXPECT_FLOAT_EQ(m.uvs.front().x, 0.0f);
    EXPECT_FLOAT_EQ(m.uvs.back().x, 1.0f);
    EXPECT_FLOAT_EQ(m.uvs.back().y, 1.0f);
}

TEST(MeshData, AppendMovesVerticesAndKeepsSubmeshes) {
    MeshData m = mb::box({1, 1, 1}, mb::white, "a");
    // The scale applies first and the move second: the box widens to 2 and then shifts, giving x 9
    // to 11. The other order would scale the move as well and give 19 to 21.
    const glm::mat4 t = glm::scale(glm::translate(glm::mat4(1.0f), {10, 0, 0}), {2, 1, 1});
    m.append(mb::box({1, 1, 1}, {1, 0, 0, 1}, "b"), t);
    ASSERT_EQ(m.submeshes.size(), 2u);
    EXPECT_EQ(m.find_submesh("b"), 1);
    EXPECT_EQ(m.validate(), "");
    EXPECT_EQ(m.triangle_count(), 24u);
    expect_near(m.submesh_bounds(1).min, {9, -0.5f, -0.5f});
    expect_near(m.submesh_bounds(1).max, {11, 0.5f, 0.5f});
    expect_near(m.bounds().min, {-0.5f, -0.5f, -0.5f});
    // The second box's indices point at its own (red) vertices.
    for (std::uint32_t i : m.submeshes[1].indices) EXPECT_EQ(m.colours[i], glm::vec4(1, 0, 0, 1));
    // Checks the appended box alone, since each sub-mesh has to be a closed surface by itself.
    EXPECT_EQ(closed_and_consistent(m, 1), "");
    // The moved box faces away from its new centre; of the first box only the side towards it
    // (two triangles) looks that way.
    EXPECT_EQ(faces_inward(m, {10, 0, 0}), 2);
}

TEST(MeshData, TransformedNormalsStayOutward) {
    // Each transform can break the normals in its own way. Uneven scaling tilts the wedge's slope,
    // so its normals cannot simply go through the same matrix. One mirror reverses the winding, so
    // the triangles must be turned round; two mirrors cancel out, and the winding must then stay
    // as it was.
    const struct {
        const char* name;
        glm::mat4 transform;
    } cases[] = {
        {"rotated", glm::rotate(glm::mat4(1.0f), 0.7f, glm::normalize(glm::vec3(1, 2, 3)))},
        {"squashed", glm::scale(glm::mat4(1.0f), {4.0f, 0.25f, 1.0f})},
        {"mirrored", glm::scale(glm::mat4(1.0f), {-1.0f, 1.0f, 1.0f})},
        {"mirrored twice and moved", glm::translate(glm::scale(glm::mat4(1.0f), {-1.0f, -2.0f, 1.0f}), {3, 0, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeshData m;
        m.append_into("part", mb::wedge({1, 2, 3}), c.transform);
        // The centre of the wedge, carried through the same transform. Its profile has corners (y,
        // z) at (-1, -1.5), (-1, 1.5) and (1, 1.5), which average to (-1/3, 0.5).
        const glm::vec3 inside = glm::vec3(c.transform * glm::vec4(0.0f, -1.0f / 3.0f, 0.5f, 1.0f));
        EXPECT_EQ(closed_and_consistent(m), "");
        EXPECT_EQ(faces_inward(m, inside), 0);
        EXPECT_EQ(normals_against_winding(m), 0);
        // Scaling also changes the length of a normal, so this fails if the result is not
        // normalised again.
        for (const glm::vec3& n : m.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
    }
}

TEST(MeshData, AppendIntoFillsMissingArraysAndMerges) {
    MeshData bare;  // positions only, as game code might build one
    // Wound so that the face looks up: (1, 0, 0) cross (0, 0, -1) is (0, 1, 0). The normal
    // expected further down is derived from this, as the mesh stores none.
    bare.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}};
    bare.submeshes = {{"tri", {0, 1, 2}}};
    MeshData m;
    m.append_into("all", bare);
    // The same name extends the existing sub-mesh instead of adding a second one, giving 1 + 12
    // triangles.
    m.append_into("all", mb::box({1, 1, 1}, {0, 1, 0, 1}));
    ASSERT_EQ(m.submeshes.size(), 1u);
    EXPECT_EQ(m.triangle_count(), 13u);
    EXPECT_EQ(m.validate(), "");
    ASSERT_EQ(m.colours.size(), m.positions.size());
    EXPECT_EQ(m.colours[0], glm::vec4(1.0f));  // the bare triangle defaults to white
    EXPECT_EQ(m.colours.back(), glm::vec4(0, 1, 0, 1));  // and the box keeps its green
    MeshData coloured_first;  // an empty mesh takes the colours of what is appended first
    coloured_first.append_into("all", mb::box({1, 1, 1}, {0, 0, 1, 1}));
    coloured_first.append_into("all", mb::box({1, 1, 1}, {1, 0, 0, 1}));
    // A box has 24 vertices, four for each face, so that every face can have its own normal.
    ASSERT_EQ(coloured_first.colours.size(), 48u);
    EXPECT_EQ(coloured_first.colours.front(), glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(coloured_first.colours.back(), glm::vec4(1, 0, 0, 1));
    expect_near(m.normals[0], {0, 1, 0});

    m.append(mb::box({1, 1, 1}, mb::white, "extra"));
    // Joins "all" with 13 triangles and "extra" with 12 into a single sub-mesh of 25.
    m.merge_submeshes("one");
    ASSERT_EQ(m.submeshes.size(), 1u);
    EXPECT_EQ(m.submeshes[0].name, "one");
    EXPECT_EQ(m.triangle_count(), 25u);
}

TEST(MeshData, ComputeNormalsSmoothsSharedVertices) {
    MeshData m;  // two triangles folded along the z axis, sharing that edge
    m.positions = {{0, 0, 0}, {0, 0, 1}, {1, 1, 0}, {-1, 1, 0}};
    // The unnormalised face normals are (-1, 1, 0) and (1, 1, 0). On the shared edge they add up
    // to straight up, while vertex 2 belongs to the first face alone and keeps its normal.
    m.submeshes = {{"fold", {0, 1, 2, 0, 3, 1}}};
    m.compute_normals();
    expect_near(m.normals[0], {0, 1, 0});
    expect_near(m.normals[2], glm::normalize(glm::vec3(1, -1, 0)) * -1.0f);
}

// A box has 24 vertices, so 23 and 25 entries are one too few and one too many, and 24 is the
// first index out of range.
TEST(MeshData, ValidateNamesTheFault) {
    const struct {
        const char* name;
        std::function<void(MeshData&)> spoil;
        const char* expected;
    } cases[] = {
        {"short normals", [](MeshData& m) { m.normals.pop_back(); }, "normals has 23 entries"},
        {"long uvs", [](MeshData& m) { m.uvs.push_back({}); }, "uvs has 25 entries"},
        {"short colours", [](MeshData& m) { m.colours.resize(3); }, "colours has 3 entries"},
        {"index past the end", [](MeshData& m) { m.submeshes[0].indices[5] = 24; }, "uses vertex 24 of 24"},
        {"dangling index", [](MeshData& m) { m.submeshes[0].indices.push_back(0); }, "not a multiple of 3"},
        {"not finite", [](MeshData& m) { m.positions[2].y = std::nanf(""); }, "position 2 is not finite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh box for each case, so that it holds a single fault and the message can be tied
        // to it.
        MeshData m = mb::box({1, 1, 1});
        c.spoil(m);
        // Looks for a fragment, which leaves the rest of the message free to change.
        EXPECT_NE(m.validate().find(c.expected), std::string::npos) << m.validate();
    }
}

// One model and the full list of its part names. The test compares the number of parts as well as
// looking up each name, so adding a part to a model means adding it here.
struct ModelCase {
    const char* name;
    std::function<Model()> make;
    std::vector<std::string> parts;
};

class Models : public ::testing::TestWithParam<ModelCase> {};

TEST_P(Models, HaveTheirNamedPartsWithPivotsOnThem) {
    const ModelCase& c = GetParam();
    const Model model = c.make();
    EXPECT_EQ(model.mesh.validate(), "");
    EXPECT_EQ(normals_against_winding(model.mesh), 0);
    EXPECT_GE(model.mesh.bounds().min.y, -1e-4f);  // stands on the ground
    ASSERT_EQ(model.parts.size(), c.parts.size());
    for (const std::string& name : c.parts) {
        SCOPED_TRACE(name);
        const ModelPart* part = model.part(name);
        ASSERT_NE(part, nullptr);
        // The part list and the mesh must agree on the sub-mesh index, or a pose meant for one
        // part would move another.
        ASSERT_EQ(model.mesh.find_submesh(name), part->submesh);
        Bounds b = model.mesh.submesh_bounds(part->submesh);
        ASSERT_FALSE(b.empty());
        // A pivot lies on its part (within a hand's width), so turning about it reads as a joint.
        b.min -= glm::vec3(0.1f);
        b.max += glm::vec3(0.1f);
        EXPECT_TRUE(glm::all(glm::greaterThanEqual(part->pivot, b.min)) && glm::all(glm::lessThanEqual(part->pivot, b.max)));
    }
    // An unknown name gives null and not some default part, so callers can test for it.
    EXPECT_EQ(model.part("no such part"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    MeshBuilder, Models,
    ::testing::Values(ModelCase{"car", [] { return mb::car(); },
                                {"body", "cabin", "wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr"}},
                      ModelCase{"person", [] { return mb::person(); }, {"head", "torso", "arm_l", "arm_r", "leg_l", "leg_r"}},
                      ModelCase{"helicopter", [] { return mb::helicopter(); }, {"body", "tail", "main_rotor", "tail_rotor"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(MeshBuilder, CarWheelsSitAtTheirPivotsAndTouchTheGround) {
    const Model car = mb::car();
    for (const char* name : {"wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr"}) {
        SCOPED_TRACE(name);
        const ModelPart* p = car.part(name);
        ASSERT_NE(p, nullptr);
        const Bounds b = car.mesh.submesh_bounds(p->submesh);
        // A wheel spins about its pivot, so the pivot has to be its centre; an offset would make
        // the wheel wobble as it turns.
        expect_near(b.centre(), p->pivot, 0.02f);
        EXPECT_NEAR(b.min.y, 0.0f, 0.02f);
    }
    // Left wheels on -X... and the front ones ahead of the rear ones.
    EXPECT_LT(car.part("wheel_fl")->pivot.x, car.part("wheel_fr")->pivot.x);
    // Ahead means larger z: these models face +Z.
    EXPECT_GT(car.part("wheel_fl")->pivot.z, car.part("wheel_rl")->pivot.z);
}

TEST(MeshBuilder, PropsAreValidAndStandOnTheGround) {
    const struct {
        const char* name;
        MeshData mesh;
    } props[] = {{"tree", mb::tree()}, {"rock", mb::rock()}, {"barrel", mb::barrel()},
                 {"traffic cone", mb::traffic_cone()}, {"arch", mb::checkpoint_arch(10.0f, 5.0f)},
                 {"banner", mb::finish_banner(10.0f, 5.0f)}, {"wheel", mb::car_wheel()}};
    for (const auto& p : props) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.mesh.validate(), "");
        EXPECT_GT(p.mesh.triangle_count(), 0u);
        EXPECT_EQ(normals_against_winding(p.mesh), 0);
        // The loose wheel is exempt from the rule that a prop's lowest point is at y 0.
        if (std::string(p.name) != "wheel") {
            EXPECT_NEAR(p.mesh.bounds().min.y, 0.0f, 1e-3f);
        }
    }
    // The arch's first argument is its overall width, posts included. For the banner below, the
    // second is the height of its top edge.
    EXPECT_NEAR(mb::checkpoint_arch(10.0f, 5.0f).bounds().size().x, 10.0f, 1e-3f);
    EXPECT_NEAR(mb::finish_banner(10.0f, 5.0f).bounds().max.y, 5.0f, 1e-3f);
}

TEST(MeshBuilder, RocksAreClosedAndRepeatForASeed) {
    // Corners that several triangles share must be displaced together; if they moved apart, the
    // edges would no longer match by position and the surface would count as open.
    for (unsigned seed : {1u, 2u, 99u}) EXPECT_EQ(closed_and_consistent(mb::rock(1.5f, seed)), "") << seed;
    // Exact equality is intended: the shape depends on the arguments alone, so an earlier call
    // must not affect a later one.
    EXPECT_EQ(mb::rock(1.0f, 3).positions, mb::rock(1.0f, 3).positions);
    EXPECT_NE(mb::rock(1.0f, 3).positions, mb::rock(1.0f, 4).positions);
}

TEST(MeshBuilder, RoadSegmentHasLaneUvsAndItsParts) {
    const MeshData road = mb::road_segment(30.0f, 8.0f, 3);
    EXPECT_EQ(road.validate(), "");
    for (const char* part : {"asphalt", "lines", "kerbs"}) EXPECT_GE(road.find_submesh(part), 0) << part;
    // The road is 8 wide, 4 to each side, and the mesh reaches another 0.4 beyond that. It starts
    // at z 0 instead of being centred there, so the next segment can begin where this one ends, at
    // z 30.
    expect_near(road.bounds().min, {-4.4f, 0.0f, 0.0f});
    expect_near(road.bounds().max, {4.4f, 0.1f, 30.0f});
    const auto& asphalt = road.submeshes[static_cast<std::size_t>(road.find_submesh("asphalt"))];
    float max_u = 0.0f, max_v = 0.0f;
    for (std::uint32_t i : asphalt.indices) {
        max_u = std::max(max_u, road.uvs[i].x);
        max_v = std::max(max_v, road.uvs[i].y);
        expect_near(road.normals[i], {0, 1, 0});
    }
    // Across the road u counts lanes, here 3, and along it v follows the length, here 30, so a
    // texture keeps its scale on longer or wider segments.
    EXPECT_FLOAT_EQ(max_u, 3.0f);
    EXPECT_FLOAT_EQ(max_v, 30.0f);
}

}  // namespace
