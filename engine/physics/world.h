// The rigid-body world: bodies by handle, layers, ray casts and trigger/collision events, on Bullet.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/physics/physics_types.h"

namespace engine::physics {

// Knows nothing of scene objects: bodies carry the caller's user id, which orders the events.
// The caller owns the fixed-step loop and calls step() once per physics step.
class World {
public:
    explicit World(const glm::vec3& gravity = glm::vec3(0.0f, -9.81f, 0.0f));
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Exactly one simulation step of dt, then drag and events. Returns this step's events.
    const std::vector<ContactEvent>& step(float dt);
    const std::vector<ContactEvent>& events() const;

    void set_gravity(const glm::vec3& gravity);
    glm::vec3 gravity() const;

    // Returns an invalid id when the description is rejected; `error` then names the field.
    BodyId create_body(const BodyDesc& desc, std::string* error = nullptr);
    void destroy_body(BodyId id);
    bool is_valid(BodyId id) const;
    uint64_t user_id(BodyId id) const;

    Pose pose(BodyId id) const;
    glm::vec3 position(BodyId id) const;
    glm::quat rotation(BodyId id) const;
    void set_position(BodyId id, const glm::vec3& position);  // teleport
    void set_rotation(BodyId id, const glm::quat& rotation);  // teleport
    void set_pose(BodyId id, const glm::vec3& position, const glm::quat& rotation);
    // Moves a kinematic body over the next step, so it pushes dynamic bodies on its way.
    void move_kinematic(BodyId id, const glm::vec3& position, const glm::quat& rotation);

    // The pose at the start of the last step, and a blend towards the current one for drawing.
    Pose previous_pose(BodyId id) const;
    Pose interpolated_pose(BodyId id, float alpha) const;

    glm::vec3 linear_velocity(BodyId id) const;
    glm::vec3 angular_velocity(BodyId id) const;
    void set_linear_velocity(BodyId id, const glm::vec3& velocity);
    void set_angular_velocity(BodyId id, const glm::vec3& velocity);

    bool is_kinematic(BodyId id) const;
    void set_kinematic(BodyId id, bool kinematic);
    bool is_trigger(BodyId id) const;
    bool use_gravity(BodyId id) const;
    void set_use_gravity(BodyId id, bool use_gravity);
    float mass(BodyId id) const;
    void set_mass(BodyId id, float mass);
    float drag(BodyId id) const;
    void set_drag(BodyId id, float drag);
    float angular_drag(BodyId id) const;
    void set_angular_drag(BodyId id, float angular_drag);
    int layer(BodyId id) const;
    void set_layer(BodyId id, int layer);
    bool is_enabled(BodyId id) const;
    // A disabled body leaves the world; its pairs end without an exit event.
    void set_enabled(BodyId id, bool enabled);
    bool is_sleeping(BodyId id) const;

    void add_force(BodyId id, const glm::vec3& force, ForceMode mode = ForceMode::force);
    void add_force_at(BodyId id, const glm::vec3& force, const glm::vec3& point,
                      ForceMode mode = ForceMode::force);
    void add_impulse(BodyId id, const glm::vec3& impulse);
    void add_impulse_at(BodyId id, const glm::vec3& impulse, const glm::vec3& point);
    // Pushes away from centre (lowered by `upwards`), scaled by 1 - distance / radius.
    void add_explosion_force(BodyId id, float force, const glm::vec3& centre, float radius,
                             float upwards = 0.0f, ForceMode mode = ForceMode::force);

    // Ends every trigger and contact pair of the body without exit events.
    void end_pairs(BodyId id);

    void set_layers_collide(int a, int b, bool collide);
    bool layers_collide(int a, int b) const;

    // First non-trigger hit along the ray; `direction` need not be normalised.
    std::optional<RayHit> raycast(const glm::vec3& origin, const glm::vec3& direction, float max_distance,
                                  uint32_t layer_mask = kAllLayers, std::span<const BodyId> ignore = {}) const;

    // raycast() from each origin along one direction and length, for rays that start near each
    // other (a camera's clearance ring): one walk of the broadphase serves them all. hits[i] is
    // exactly what raycast(origins[i], ...) would give.
    void raycast_bundle(std::span<const glm::vec3> origins, const glm::vec3& direction, float max_distance,
                        uint32_t layer_mask, std::span<std::optional<RayHit>> hits) const;
    // The same for rays of their own directions and lengths (a car's wheels), all skipping `ignore`.
    struct RayRequest {
        glm::vec3 origin{0.0f};
        glm::vec3 direction{0.0f, -1.0f, 0.0f};
        float max_distance = 0.0f;
    };
    void raycast_bundle(std::span<const RayRequest> rays, uint32_t layer_mask, std::span<const BodyId> ignore,
                        std::span<std::optional<RayHit>> hits) const;

    WorldStats stats() const;

    struct Impl;
    // For the physics layer's own helpers (bullet_bridge.h); scene code never needs it.
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::physics
