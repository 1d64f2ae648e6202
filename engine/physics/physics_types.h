// Plain data exchanged with the physics world: handles, shape and body descriptions, hits and events.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine::physics {

// A body handle. Slots are reused; the generation tells a stale handle from a live one.
struct BodyId {
    uint32_t slot = 0;
    uint32_t generation = 0;  // 0 never names a body

    bool valid() const { return generation != 0; }
    friend bool operator==(const BodyId&, const BodyId&) = default;
};

constexpr int kLayerCount = 32;
constexpr uint32_t kAllLayers = 0xffffffffu;

enum class ShapeType { box, sphere, capsule, convex_hull, triangle_mesh, compound };

struct ChildShape;

// A collision shape. The body's centre of mass is its origin; `center` moves the shape off it.
struct ShapeDesc {
    ShapeType type = ShapeType::box;
    glm::vec3 half_extents{0.5f};   // box
    float radius = 0.5f;            // sphere, capsule
    float height = 2.0f;            // capsule: tip to tip along local Y, caps included
    std::vector<glm::vec3> points;  // convex hull points, or triangle mesh vertices
    std::vector<uint32_t> indices;  // triangle mesh, three per triangle
    std::vector<ChildShape> children;  // compound
    glm::vec3 center{0.0f};

    static ShapeDesc box(const glm::vec3& half_extents);
    static ShapeDesc sphere(float radius);
    static ShapeDesc capsule(float radius, float height);
    static ShapeDesc convex_hull(std::vector<glm::vec3> points);
    static ShapeDesc triangle_mesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices);
    static ShapeDesc compound(std::vector<ChildShape> children);
};

struct ChildShape {
    ShapeDesc shape;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

struct BodyDesc {
    uint64_t user_id = 0;  // the caller's stable id; events are ordered by it
    ShapeDesc shape;
    float mass = 1.0f;     // 0 and not kinematic: a static body
    bool kinematic = false;
    bool trigger = false;  // reports overlaps, no contact response
    bool use_gravity = true;
    float drag = 0.0f;
    float angular_drag = 0.05f;
    // Seconds at rest (below Bullet's sleeping speeds) before the body sleeps; below 0, Bullet's
    // own 2 s. Loose debris that should stop costing soon after it lands sets a shorter one.
    float sleep_after = -1.0f;
    int layer = 0;  // 0..31
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float friction = 0.5f;
    float restitution = 0.0f;
    bool enabled = true;
};

struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

struct RayHit {
    BodyId body;
    uint64_t user_id = 0;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

enum class ContactType { trigger_enter, trigger_stay, trigger_exit, collision_enter };

// One event of a step. `a` is the side with the lower user id, so both sides are told in a stable order.
struct ContactEvent {
    ContactType type = ContactType::trigger_enter;
    BodyId a, b;
    uint64_t user_a = 0, user_b = 0;
    // Collision enter only:
    glm::vec3 point{0.0f};              // on the surface of b
    glm::vec3 normal{0.0f};             // on b's surface, pointing towards a
    glm::vec3 relative_velocity{0.0f};  // velocity of a minus velocity of b as they met
    glm::vec3 impulse{0.0f};            // total impulse the solver applied to a in this step
};

enum class ForceMode {
    force,    // newtons, acts over the next step
    impulse,  // newton-seconds, changes the velocity at once
};

struct WorldStats {
    int bodies = 0;
    int awake_bodies = 0;
    double last_step_ms = 0.0;
};

}  // namespace engine::physics
