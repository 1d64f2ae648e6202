// The showcase scene: every procedural model, every material kind, particles and a trail.
#include "tests/render/demo_scene.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace render_test {

using namespace engine::render;
namespace mb = engine::render::mesh_builder;

DemoMeshes upload_demo_meshes(Renderer& r) {
    DemoMeshes m;
    m.ground = r.upload(mb::plane({600.0f, 300.0f}, 8, 4, {0.33f, 0.55f, 0.25f, 1.0f}));
    m.water = r.upload(mb::plane({300.0f, 300.0f}, 60, 60, {0.08f, 0.26f, 0.36f, 1.0f}));
    m.road = r.upload(mb::road_segment(40.0f, 9.0f, 2));
    // The car, person and helicopter models are kept beside their uploaded meshes because
    // demo_frame needs each part's name, pivot and submesh to animate it.
    m.car_model = mb::car();
    m.person_model = mb::person();
    m.helicopter_model = mb::helicopter();
    m.car = r.upload(m.car_model.mesh);
    m.person = r.upload(m.person_model.mesh);
    m.helicopter = r.upload(m.helicopter_model.mesh);
    m.arch = r.upload(mb::checkpoint_arch(11.0f, 6.0f));
    m.banner = r.upload(mb::finish_banner(11.0f, 6.0f));
    // Twenty kinds of prop: the named ones plus primitives in a few colours and sizes.
    m.props = {r.upload(mb::tree(5.0f)), r.upload(mb::tree(8.0f)), r.upload(mb::rock(1.0f, 1)),
               r.upload(mb::rock(1.6f, 2)), r.upload(mb::barrel()), r.upload(mb::traffic_cone()),
               r.upload(mb::barrel({0.2f, 0.4f, 0.8f, 1.0f})), r.upload(mb::box({1.2f, 1.2f, 1.2f}, {0.7f, 0.5f, 0.3f, 1.0f})),
               r.upload(mb::wedge({3.0f, 1.0f, 4.0f}, {0.8f, 0.7f, 0.2f, 1.0f})),
               r.upload(mb::cylinder(0.3f, 3.0f, 8, {0.6f, 0.6f, 0.6f, 1.0f})),
               r.upload(mb::cone(1.0f, 2.0f, 8, {0.9f, 0.9f, 0.3f, 1.0f})), r.upload(mb::sphere(0.8f, 6, 10, {0.9f, 0.3f, 0.6f, 1.0f})),
               r.upload(mb::capsule(0.4f, 2.0f, 6, 10, {0.3f, 0.8f, 0.8f, 1.0f})),
               r.upload(mb::torus(1.0f, 0.3f, 16, 8, {0.95f, 0.55f, 0.1f, 1.0f})), r.upload(mb::rock(0.6f, 3)),
               r.upload(mb::box({4.0f, 0.5f, 0.5f}, {0.8f, 0.8f, 0.8f, 1.0f})), r.upload(mb::box({0.3f, 2.0f, 0.3f})),
               r.upload(mb::tree(3.0f)), r.upload(mb::cylinder(1.5f, 0.4f, 12, {0.4f, 0.3f, 0.2f, 1.0f})),
               r.upload(mb::car_wheel())};
    return m;
}

namespace {

glm::mat4 pose(const glm::vec3& at, float yaw, float scale = 1.0f) {
    // Applied to a point from right to left: scale, then yaw in radians about the vertical axis,
    // then the move to its place.
    return glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), at), yaw, {0, 1, 0}), glm::vec3(scale));
}

// A part turned about its pivot in model space.
glm::mat4 part_pose(const glm::mat4& model, const ModelPart& p, float angle, const glm::vec3& axis) {
    // Read from right to left, this brings the pivot to the origin, turns, puts the pivot back and
    // then applies the model's pose. The pivot itself never moves, and an angle of 0 leaves just
    // the model's pose.
    return model * glm::translate(glm::mat4(1.0f), p.pivot) * glm::rotate(glm::mat4(1.0f), angle, axis) *
           glm::translate(glm::mat4(1.0f), -p.pivot);
}

// Unsplit meshes leave submesh at -1, while the animated models add one item per part. Colour is
// not a parameter, so it keeps the material's default.
void add(FrameData& f, MeshId mesh, const glm::mat4& model, Material::Kind kind = Material::Lit, int submesh = -1,
         float shininess = 0.0f) {
    DrawItem d;
    d.mesh = mesh;
    d.model = model;
    d.material.kind = kind;
    d.material.shininess = shininess;
    d.submesh = submesh;
    f.items.push_back(d);
}

}  // namespace

// Builds the frame from its arguments alone, with no random numbers or saved state, so the same
// time and counts give the same frame. A count of zero skips its loop; with any props asked for,
// m.props must not be empty.
FrameData demo_frame(const DemoMeshes& m, float t, int props, int particles) {
    FrameData f;
    f.time = t;
    const float orbit = t * 0.15f;
    // Circles the point looked at with a radius of 22 and a height of 7. At t = 0 the camera is at
    // (0, 7, -12), facing along +z.
    f.camera.position = {std::sin(orbit) * 22.0f, 7.0f, -std::cos(orbit) * 22.0f + 10.0f};
    f.camera.look_at({0.0f, 1.5f, 10.0f});
    f.camera.far_plane = 600.0f;
    f.fog = {{0.72f, 0.84f, 0.95f}, 120.0f, 450.0f};

    add(f, m.ground, glm::translate(glm::mat4(1.0f), {0.0f, -0.02f, -125.0f}));  // ends at the shore, z = 25
    // Filled in by hand because add cannot set the colour, and the water needs an alpha of 0.85.
    // Its 300 units of depth centred on z = 175 begin at 25, where the ground stops.
    DrawItem water;
    water.mesh = m.water;
    water.model = glm::translate(glm::mat4(1.0f), {0.0f, -0.3f, 175.0f});
    water.material = {{1.0f, 1.0f, 1.0f, 0.85f}, 0.8f, Material::Water};
    f.items.push_back(water);
    // The step of 40 equals the segment length given at upload, so the two pieces meet end to end.
    for (int i = 0; i < 2; ++i) add(f, m.road, glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, -10.0f + 40.0f * float(i)}), Material::Road);
    add(f, m.arch, pose({0.0f, 0.0f, 22.0f}, 0.0f));
    add(f, m.banner, pose({0.0f, 0.0f, 2.0f}, 0.0f));

    // Cars on the road, turning on the spot with their wheels rolling.
    for (int i = 0; i < 2; ++i) {
        // The first car stands at x = -2.2, z = 10 and the second at x = 2.2, z = 16, turning
        // opposite ways.
        const glm::mat4 car = pose({i ? 2.2f : -2.2f, 0.0f, 10.0f + 6.0f * float(i)}, t * (i ? -0.6f : 0.6f));
        for (const ModelPart& p : m.car_model.parts) {
            // A prefix test: rfind limited to position 0 matches only names that begin with
            // "wheel". Wheel poses start from the car's, so they roll and still follow its turn.
            const bool wheel = p.name.rfind("wheel", 0) == 0;
            add(f, m.car, wheel ? part_pose(car, p, t * 4.0f, {1, 0, 0}) : car, Material::Lit, p.submesh,
                p.name == "body" ? 0.7f : 0.2f);
        }
    }
    // A person waving at the side of the road.
    const glm::mat4 person = pose({6.5f, 0.0f, 10.0f}, t * 0.5f);
    for (const ModelPart& p : m.person_model.parts) {
        // Parts not named below keep a swing of 0 and simply follow the body. The right arm stays
        // raised, between -2.9 and -1.9 radians, while the left arm moves with the right leg and
        // against the left one.
        float swing = 0.0f;
        if (p.name == "arm_r") swing = -2.4f + 0.5f * std::sin(t * 6.0f);
        if (p.name == "arm_l" || p.name == "leg_r") swing = 0.4f * std::sin(t * 3.0f);
        if (p.name == "leg_l") swing = -0.4f * std::sin(t * 3.0f);
        add(f, m.person, part_pose(person, p, swing, {1, 0, 0}), Material::Lit, p.submesh);
    }
    // The helicopter circling with its rotors turning.
    const glm::mat4 heli = pose({std::cos(t * 0.3f) * 25.0f, 14.0f, 30.0f + std::sin(t * 0.3f) * 25.0f}, -t * 0.3f);
    for (const ModelPart& p : m.helicopter_model.parts) {
        // The yaw of -0.3t matches the angle along the circle, which keeps the model's +z axis
        // pointing in the direction of travel. Both rotors start from this pose, so they spin
        // while being carried along.
        glm::mat4 model = heli;
        if (p.name == "main_rotor") model = part_pose(heli, p, t * 14.0f, {0, 1, 0});
        if (p.name == "tail_rotor") model = part_pose(heli, p, t * 20.0f, {1, 0, 0});
        add(f, m.helicopter, model, Material::Lit, p.submesh, 0.5f);
    }
    // Scattered props, the same every frame; every fifth one glows to show the emissive kind.
    for (int i = 0; i < props; ++i) {
        const float a = float(i) * 2.399963f;  // golden angle keeps them spread out
        // The square root keeps the density roughly even as the count grows: prop 0 lies at radius
        // 14, prop 4 at 31.6 and prop 100 at 102.
        const float r = 14.0f + 2.2f * std::sqrt(float(i)) * 4.0f;
        glm::vec3 at(std::cos(a) * r, 0.0f, std::sin(a) * r * 0.6f + 10.0f);
        // A prop at z = 30 lands on 18. This comes before the road test because folding can bring
        // a prop into the road's range or carry it past the far end.
        if (at.z > 24.0f) at.z = 24.0f - (at.z - 24.0f);  // keep the lake clear: fold onto the shore side
        // Pushes outward by 8, so x = 3 becomes 11 and x = -3 becomes -11.
        if (std::abs(at.x) < 6.0f && at.z > -12.0f) at.x += at.x < 0.0f ? -8.0f : 8.0f;  // and the road
        const MeshId mesh = m.props[static_cast<std::size_t>(i) % m.props.size()];
        // Indices 7, 30, 53 and so on glow. As 23 shares no factor with the 20 prop meshes, the
        // glow moves through different shapes.
        add(f, mesh, pose(at, a), i % 23 == 7 ? Material::Emissive : Material::Lit);
    }
    // A fire with smoke by the barrels, and a trail behind the first car.
    for (int i = 0; i < particles; ++i) {
        // The fraction of its life a particle has used, from 0 up to but not including 1 while t
        // is not negative. At t = 1, particle 1 has 0.8 + 0.618 = 1.418, which wraps to 0.418.
        const float life = std::fmod(t * 0.8f + float(i) * 0.618f, 1.0f);
        ParticleBillboard p;
        const bool fire = i % 2 == 0;
        p.position = {-9.0f + std::sin(float(i) * 7.0f) * 0.4f, 0.3f + life * (fire ? 2.0f : 5.0f), 14.0f};
        // Flames shrink from 1.0 towards 0.4 while smoke swells from 0.8 towards 3.3. Both fade to
        // nothing by the end of life, which hides the jump back to the start.
        p.size = fire ? 1.0f - life * 0.6f : 0.8f + life * 2.5f;
        p.colour = fire ? glm::vec4(1.0f, 0.55f - life * 0.4f, 0.1f, 1.0f - life)
                        : glm::vec4(0.25f, 0.25f, 0.27f, 0.55f * (1.0f - life));
        p.rotation = float(i) + t;
        p.additive = fire;
        f.particles.push_back(p);
    }
    TrailStrip trail;
    for (int i = 0; i < 16; ++i) {
        // Point 0 is the head and each later one lies 0.12 radians further back, so the last
        // trails by 1.8 radians on a circle of radius 12.
        const float s = t * 1.2f - float(i) * 0.12f;
        trail.points.push_back({std::cos(s) * 12.0f, 0.4f, 10.0f + std::sin(s) * 12.0f});
    }
    trail.width_start = 0.6f;
    trail.colour_start = {0.3f, 0.7f, 1.0f, 0.9f};
    // Same colour as the start with zero alpha, so the tail fades without changing hue.
    trail.colour_end = {0.3f, 0.7f, 1.0f, 0.0f};
    trail.additive = true;
    f.trails.push_back(trail);
    return f;
}

}  // namespace render_test
