// The car's driving model: Bullet's raycast vehicle fed by our own wheel rays, with an arcade layer on top
// (speed-sensitive steering, downforce, tip damping, a top-speed cap), fuel and engine state.
#include "packages/vehicle/vehicle_model.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include <spdlog/spdlog.h>

#include "engine/physics/bullet_bridge.h"

namespace pkg::vehicle {

namespace ph = engine::physics;

namespace {

constexpr float k_standstill = 0.5f;        // m/s; below this, holding the brake reverses
constexpr float k_overspeed_decel = 12.0f;   // m/s² at which speed above the cap is taken away (after nitrous)
constexpr float k_thrust_fade = 0.1f;        // share of the top speed over which thrust fades out
constexpr float k_reset_probe_up = 2.0f;      // how far above the car the ground probe starts
constexpr float k_reset_probe_length = 50.0f;
constexpr float k_gravity = 9.81f;
constexpr float k_light_share = 0.1f;          // a loose body under a tenth of the car's mass is not ground
constexpr float k_rolling_speed = 5.0f;       // m/s at which a surface's rolling resistance has doubled

// NaN and infinities become 0, a released pedal or a centred wheel, because std::clamp would hand
// NaN straight through into the forces. An infinite value therefore counts as no input, not as
// full input.
float clamp_input(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f; }

// Lands exactly on the target once it is within one step, so the value cannot overshoot and
// oscillate around it. The step has to be non-negative.
float move_towards(float from, float to, float step) {
    if (std::abs(to - from) <= step) return to;
    return from + (to > from ? step : -step);
}

// Wheel rays that skip triggers and the car's own chassis; Bullet's stock caster takes whatever is
// closest, a trigger included, and then finds no ground.
struct WheelRaycaster : btVehicleRaycaster {
    ph::World& world;
    ph::BodyId chassis;
    uint32_t mask = ph::kAllLayers;
    float light_mass = 0.0f;  // dynamic bodies lighter than this are not ground
    // Bullet casts the wheels in order once per update: what each one hit.
    ph::BodyId hits[VehicleModel::kWheels];
    int next = 0;
    // The four rays of an update, cast together when the first is asked for (one broadphase walk);
    // a wheel whose ray Bullet then asks for exactly as foreseen takes its result from there.
    btRaycastVehicle* vehicle = nullptr;
    btVector3 ray_from[VehicleModel::kWheels], ray_to[VehicleModel::kWheels];
    std::optional<ph::RayHit> bundled[VehicleModel::kWheels];
    bool bundle_ready = false;

    explicit WheelRaycaster(ph::World& w) : world(w) {}

    // Where Bullet's rayCast will cast each wheel: from the hard point down the suspension, rest
    // length plus radius, with the chassis where it stands now (it does not move during the update).
    void cast_bundle() {
        bundle_ready = false;
        if (!vehicle || vehicle->getNumWheels() != VehicleModel::kWheels) return;
        ph::World::RayRequest rays[VehicleModel::kWheels];
        for (int i = 0; i < VehicleModel::kWheels; ++i) {
            btWheelInfo wheel = vehicle->getWheelInfo(i);
            vehicle->updateWheelTransformsWS(wheel, false);
            ray_from[i] = wheel.m_raycastInfo.m_hardPointWS;
            ray_to[i] = ray_from[i] + wheel.m_raycastInfo.m_wheelDirectionWS *
                                          (wheel.getSuspensionRestLength() + wheel.m_wheelsRadius);
            const glm::vec3 origin = ph::to_glm(ray_from[i]);
            const glm::vec3 delta = ph::to_glm(ray_to[i]) - origin;
            rays[i] = ph::World::RayRequest{origin, delta, glm::length(delta)};
        }
        const ph::BodyId skip[1] = {chassis};
        world.raycast_bundle(rays, mask, skip, bundled);
        bundle_ready = true;
    }

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        const glm::vec3 origin = ph::to_glm(from);
        const glm::vec3 delta = ph::to_glm(to) - origin;
        const float len = glm::length(delta);
        if (len <= 0.0f) return nullptr;
        if (next == 0) cast_bundle();
        // Loose light things (a barrel, a cone, a box) are pushed aside by the bodywork, not climbed by
        // the wheels: a tyre riding up a rolling barrel would tip the car.
        ph::BodyId skip[4] = {chassis};
        size_t skipped = 1;
        const bool foreseen = bundle_ready && next < VehicleModel::kWheels && from == ray_from[next] && to == ray_to[next];
        auto hit = foreseen ? bundled[next]
                            : world.raycast(origin, delta, len, mask, std::span<const ph::BodyId>(skip, skipped));
        while (hit && skipped < std::size(skip) && !world.is_kinematic(hit->body) && world.mass(hit->body) > 0.0f &&
               world.mass(hit->body) < light_mass) {
            skip[skipped++] = hit->body;
            hit = world.raycast(origin, delta, len, mask, std::span<const ph::BodyId>(skip, skipped));
        }
        const int slot = next++;
        if (slot < VehicleModel::kWheels) hits[slot] = hit ? hit->body : ph::BodyId{};
        if (!hit) return nullptr;
        result.m_hitPointInWorld = ph::to_bt(hit->point);
        result.m_hitNormalInWorld = ph::to_bt(hit->normal);
        result.m_distFraction = hit->distance / len;
        return ph::native_body(world, hit->body);
    }
};

}  // namespace

float steer_lock_rad(const VehicleParams& p, float speed, bool handbrake) {
    const float most = glm::radians(p.max_steer_deg);
    const float v2 = speed * speed;
    if (v2 < 1e-4f) return most;
    const float wheelbase = 2.0f * p.wheel_half_base;
    const float accel = p.steer_lock_accel * (handbrake ? p.handbrake_lock_factor : 1.0f);
    return std::min(most, std::atan(wheelbase * accel / v2));
}

std::optional<std::string> VehicleParams::check() const {
    struct Rule {
        const char* name;
        float value;
        float min;
        bool min_inclusive;
    };
    const Rule rules[] = {
        {"mass", mass, 0.0f, false},
        {"chassis_half_extents.x", chassis_half_extents.x, 0.0f, false},
        {"chassis_half_extents.y", chassis_half_extents.y, 0.0f, false},
        {"chassis_half_extents.z", chassis_half_extents.z, 0.0f, false},
        {"chassis_lift", chassis_lift, -1e9f, true},
        {"engine_force", engine_force, 0.0f, true},
        {"max_speed_kmh", max_speed_kmh, 0.0f, false},
        {"reverse_speed_kmh", reverse_speed_kmh, 0.0f, true},
        {"reverse_force_factor", reverse_force_factor, 0.0f, true},
        {"brake_force", brake_force, 0.0f, true},
        {"coast_brake_force", coast_brake_force, 0.0f, true},
        {"friction_slip", friction_slip, 0.0f, false},
        {"handbrake_grip_factor", handbrake_grip_factor, 0.0f, true},
        {"handbrake_force", handbrake_force, 0.0f, true},
        {"handbrake_lock_factor", handbrake_lock_factor, 0.0f, false},
        {"wheel_radius", wheel_radius, 0.0f, false},
        {"wheel_width", wheel_width, 0.0f, false},
        {"wheel_half_track", wheel_half_track, 0.0f, false},
        {"wheel_half_base", wheel_half_base, 0.0f, false},
        {"wheel_mount_height", wheel_mount_height, -1e9f, true},
        {"suspension_stiffness", suspension_stiffness, 0.0f, false},
        {"suspension_rest_length", suspension_rest_length, 0.0f, false},
        {"suspension_travel", suspension_travel, 0.0f, true},
        {"suspension_compression", suspension_compression, 0.0f, true},
        {"suspension_relaxation", suspension_relaxation, 0.0f, true},
        {"roll_influence", roll_influence, 0.0f, true},
        {"max_steer_deg", max_steer_deg, 0.0f, true},
        {"steer_lock_accel", steer_lock_accel, 0.0f, false},
        {"steer_in_time", steer_in_time, 0.0f, true},
        {"steer_return_time", steer_return_time, 0.0f, true},
        {"downforce", downforce, 0.0f, true},
        {"airborne_gravity", airborne_gravity, 0.0f, true},
        {"tip_damping", tip_damping, 0.0f, true},
        {"tip_rate_limit", tip_rate_limit, 0.0f, false},
        {"tip_throw_speed", tip_throw_speed, 0.0f, true},
        {"nitro_factor", nitro_factor, 0.0f, false},
        {"fuel_capacity", fuel_capacity, 0.0f, true},
        {"fuel_consumption", fuel_consumption, 0.0f, true},
    };
    for (const Rule& r : rules) {
        const bool ok = std::isfinite(r.value) && (r.min_inclusive ? r.value >= r.min : r.value > r.min);
        if (!ok) {
            return std::string(r.name) + ": " + std::to_string(r.value) + " must be finite and " +
                   (r.min_inclusive ? "at least " : "above ") + std::to_string(r.min);
        }
    }
    if (max_steer_deg >= 90.0f) return std::string("max_steer_deg: must be below 90");
    return std::nullopt;
}

struct VehicleModel::Impl {
    ph::World& world;
    VehicleParams p;
    ph::BodyId chassis;
    WheelRaycaster raycaster;
    btRaycastVehicle::btVehicleTuning tuning;
    // Holds a raw pointer to raycaster, so it is declared after it and is destroyed first.
    std::unique_ptr<btRaycastVehicle> vehicle;

    float steer = 0.0f;  // smoothed -1..1
    float throttle = 0.0f;
    bool engine_on = true;
    float fuel = 0.0f;
    bool consumption = true;
    bool ran_dry = false;        // the tank emptied and the signal has been raised
    bool signal_pending = false;
    float max_speed_kmh = 0.0f;
    bool nitro = false;
    float grip[kWheels] = {1.0f, 1.0f, 1.0f, 1.0f};
    float drag[kWheels] = {0.0f, 0.0f, 0.0f, 0.0f};

    explicit Impl(ph::World& w) : world(w), raycaster(w) {}

    btRigidBody* body() const { return ph::native_body(world, chassis); }

    // How far each spring is compressed when the car stands still. Bullet scales spring force by
    // chassis mass, so four springs balance the weight at 4 * stiffness * sag = g and the mass
    // cancels out. A stiffness of 20 gives 9.81 / 80, about 0.12 m.
    float rest_sag() const { return k_gravity / (4.0f * p.suspension_stiffness); }
};

VehicleModel::VehicleModel(ph::World& world, const VehicleParams& params, const glm::vec3& position,
                           const glm::quat& rotation, uint64_t user_id, int layer)
    : impl_(std::make_unique<Impl>(world)) {
    Impl& m = *impl_;
    m.p = params;
    if (auto error = params.check()) {
        spdlog::warn("vehicle {}: {}; using the default car", user_id, *error);
        m.p = VehicleParams{};
    }
    const VehicleParams& p = m.p;
    m.fuel = p.fuel_capacity;
    m.consumption = p.fuel_consumption_on;
    m.max_speed_kmh = p.max_speed_kmh;

    ph::BodyDesc desc;
    desc.user_id = user_id;
    desc.shape = ph::ShapeDesc::box(p.chassis_half_extents);
    desc.shape.center = glm::vec3(0.0f, p.chassis_lift, 0.0f);
    desc.mass = p.mass;
    desc.angular_drag = 0.0f;
    desc.friction = 0.3f;  // scrapes along walls rather than sticking to them
    desc.layer = layer;
    desc.position = position;
    desc.rotation = rotation;
    std::string error;
    m.chassis = world.create_body(desc, &error);
    if (!m.chassis.valid()) {
        spdlog::error("vehicle {}: chassis rejected: {}", user_id, error);
        return;
    }
    m.raycaster.chassis = m.chassis;
    m.raycaster.light_mass = p.mass * k_light_share;

    m.tuning.m_suspensionStiffness = p.suspension_stiffness;
    m.tuning.m_suspensionCompression = p.suspension_compression;
    m.tuning.m_suspensionDamping = p.suspension_relaxation;
    m.tuning.m_maxSuspensionTravelCm = p.suspension_travel * 100.0f;
    m.tuning.m_frictionSlip = p.friction_slip;
    m.tuning.m_maxSuspensionForce = p.mass * k_gravity * 4.0f;
    m.vehicle = std::make_unique<btRaycastVehicle>(m.tuning, m.body(), &m.raycaster);
    m.raycaster.vehicle = m.vehicle.get();
    m.vehicle->setCoordinateSystem(0, 1, 2);
    // Axle along +X makes Bullet's wheel forward -Z, the car's nose.
    const btVector3 down(0, -1, 0), axle(1, 0, 0);
    const float x = p.wheel_half_track, y = p.wheel_mount_height, z = p.wheel_half_base;
    const btVector3 mounts[kWheels] = {{-x, y, -z}, {x, y, -z}, {-x, y, z}, {x, y, z}};
    for (int i = 0; i < kWheels; ++i) {
        btWheelInfo& w = m.vehicle->addWheel(mounts[i], down, axle, p.suspension_rest_length, p.wheel_radius,
                                             m.tuning, i < 2);
        w.m_rollInfluence = p.roll_influence;
    }
    m.vehicle->resetSuspension();
    for (int i = 0; i < kWheels; ++i) m.vehicle->updateWheelTransform(i, false);
}

// The model owns its chassis body and keeps a reference to the world, so the world must outlive
// the model.
VehicleModel::~VehicleModel() {
    if (impl_->chassis.valid()) impl_->world.destroy_body(impl_->chassis);
}

void VehicleModel::update(const VehicleInput& raw, float dt) {
    Impl& m = *impl_;
    if (!m.vehicle || !m.world.is_valid(m.chassis) || !m.world.is_enabled(m.chassis)) return;
    if (!std::isfinite(dt) || dt <= 0.0f) return;
    const VehicleParams& p = m.p;
    btRigidBody& rb = *m.body();

    VehicleInput in;
    in.throttle = clamp_input(raw.throttle, 0.0f, 1.0f);
    in.brake = clamp_input(raw.brake, 0.0f, 1.0f);
    in.steer = clamp_input(raw.steer, -1.0f, 1.0f);
    in.handbrake = raw.handbrake;
    in.nitro = raw.nitro;

    const bool pedals = in.throttle > 0.0f || in.brake > 0.0f || in.handbrake;
    if (!rb.isActive()) {
        // A parked car sleeps; suspension pushes on a sleeping body would pile up until it woke.
        if (!pedals && in.steer == 0.0f) return;
        rb.activate(true);
    }

    const btMatrix3x3& basis = rb.getWorldTransform().getBasis();
    const btVector3 forward = -basis.getColumn(2);
    const btVector3 up = basis.getColumn(1);
    btVector3 velocity = rb.getLinearVelocity();
    const float fwd_speed = velocity.dot(forward);

    m.nitro = in.nitro && m.engine_on;
    const float limit = m.max_speed_kmh / 3.6f * (m.nitro ? p.nitro_factor : 1.0f);

    // Top-speed cap on the ground plane; speed left over from nitrous bleeds off rather than vanishing.
    const btVector3 vertical(0, velocity.y(), 0);
    const btVector3 flat = velocity - vertical;
    const float flat_speed = flat.length();
    if (flat_speed > limit) {
        const float capped = std::max(limit, flat_speed - k_overspeed_decel * dt);
        velocity = flat * (capped / flat_speed) + vertical;
        rb.setLinearVelocity(velocity);
    }

    // Engine, brakes, reverse.
    m.throttle = m.engine_on ? in.throttle : 0.0f;
    float drive = 0.0f;
    float brake = 0.0f;
    float reverse = 0.0f;
    const bool braking = in.brake > 0.0f && fwd_speed > k_standstill;
    if (braking) {
        brake = in.brake * p.brake_force;
    } else if (in.brake > 0.0f && m.throttle == 0.0f && m.engine_on) {
        reverse = in.brake;
        if (-fwd_speed < p.reverse_speed_kmh / 3.6f) drive = -reverse * p.engine_force * p.reverse_force_factor;
    } else if (m.throttle > 0.0f && fwd_speed < limit) {
        // Thrust fades out over the last tenth below the cap: cutting it dead at the cap would switch it
        // on and off every step and pitch the car into a bounce.
        const float fade = std::clamp((limit - fwd_speed) / (k_thrust_fade * limit), 0.0f, 1.0f);
        drive = m.throttle * p.engine_force * (m.nitro ? p.nitro_factor : 1.0f) * fade;
    }
    if (drive == 0.0f && brake == 0.0f) brake = p.coast_brake_force;

    // Bullet's brake is the most impulse a wheel's rolling friction may apply in one step.
    for (int i = 0; i < kWheels; ++i) {
        btWheelInfo& w = m.vehicle->getWheelInfo(i);
        const bool rear = i >= 2;
        float wheel_brake = brake / kWheels;
        float wheel_drive = rear ? drive / 2.0f : 0.0f;
        w.m_frictionSlip = p.friction_slip * m.grip[i];
        if (rear && in.handbrake) {
            w.m_frictionSlip = p.friction_slip * m.grip[i] * p.handbrake_grip_factor;
            wheel_brake += p.handbrake_force / 2.0f;
            wheel_drive = 0.0f;
        }
        m.vehicle->applyEngineForce(wheel_drive, i);
        m.vehicle->setBrake(wheel_brake * dt, i);
    }

    // Steering: separate steer-in and return rates, less lock the faster the car goes.
    const bool returning = std::abs(in.steer) < std::abs(m.steer) || in.steer * m.steer < 0.0f;
    const float steer_time = returning ? p.steer_return_time : p.steer_in_time;
    m.steer = steer_time > 0.0f ? move_towards(m.steer, in.steer, dt / steer_time) : in.steer;
    const float angle = -m.steer * steer_lock_rad(p, std::abs(fwd_speed), in.handbrake);  // Bullet turns left for +
    m.vehicle->setSteeringValue(angle, 0);
    m.vehicle->setSteeringValue(angle, 1);

    // Knocks from the side should not roll the car over: damp roll and pitch spin while it is on its wheels.
    int contacts = 0;
    for (int i = 0; i < kWheels; ++i) contacts += m.vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact ? 1 : 0;
    if (contacts > 0 && p.tip_damping > 0.0f) {
        btVector3 local = rb.getAngularVelocity() * basis;  // world to chassis axes
        const float keep = std::max(0.0f, 1.0f - p.tip_damping * dt);
        local.setX(local.x() * keep);
        local.setZ(local.z() * keep);
        if (rb.getLinearVelocity().y() < p.tip_throw_speed) {
            const btScalar tip = std::sqrt(local.x() * local.x() + local.z() * local.z());
            if (tip > p.tip_rate_limit) {
                local.setX(local.x() * p.tip_rate_limit / tip);
                local.setZ(local.z() * p.tip_rate_limit / tip);
            }
        }
        rb.setAngularVelocity(basis * local);
    }

    m.raycaster.next = 0;
    m.vehicle->updateVehicle(dt);
    for (int i = m.raycaster.next; i < kWheels; ++i) m.raycaster.hits[i] = ph::BodyId{};

    contacts = 0;
    for (int i = 0; i < kWheels; ++i) {
        btWheelInfo& w = m.vehicle->getWheelInfo(i);
        if (w.m_raycastInfo.m_isInContact) {
            ++contacts;
        } else {
            // Drawn hanging at full travel, the way a real wheel drops off a crest.
            w.m_raycastInfo.m_suspensionLength = w.getSuspensionRestLength() + p.suspension_travel;
        }
    }
    // Rolling resistance of the ground under each wheel that touches it, growing with speed so soft
    // ground caps the speed well below the road's.
    {
        const btVector3 v = rb.getLinearVelocity();
        const btVector3 flat_v(v.x(), 0.0f, v.z());
        const float speed = flat_v.length();
        float resist = 0.0f;
        for (int i = 0; i < kWheels; ++i) {
            const btWheelInfo& w = m.vehicle->getWheelInfo(i);
            if (!w.m_raycastInfo.m_isInContact || m.drag[i] <= 0.0f) continue;
            resist += m.drag[i] * (p.mass * k_gravity / kWheels) * (1.0f + speed / k_rolling_speed);
        }
        if (resist > 0.0f && speed > 1e-3f) {
            // Never more than stops the car this step, and eased in near a standstill so it does not jitter.
            const float most = p.mass * speed / dt;
            const float f = std::min(resist * std::min(1.0f, speed / 1.0f), most);
            m.world.add_force(m.chassis, ph::to_glm(-flat_v / speed) * f);
        }
    }

    const float mass = p.mass;
    if (contacts == kWheels) {
        const float speed = rb.getLinearVelocity().length();
        m.world.add_force(m.chassis, ph::to_glm(-up) * (p.downforce * speed * mass));
    } else if (contacts == 0) {
        m.world.add_force(m.chassis, glm::vec3(0.0f, -p.airborne_gravity * mass, 0.0f));
    }

    // Fuel burns with what the engine is asked for.
    const float demand = std::max(m.throttle, m.engine_on ? reverse : 0.0f);
    if (m.engine_on && m.consumption && demand > 0.0f) {
        m.fuel = std::max(0.0f, m.fuel - p.fuel_consumption * demand * dt);
        if (m.fuel == 0.0f) {
            m.engine_on = false;
            if (!m.ran_dry) {
                m.ran_dry = true;
                m.signal_pending = true;
            }
        }
    }
}

// Keeps the heading but drops roll and pitch, puts the wheels on the ground below and clears all
// motion and controls. Fuel, engine state and the speed cap are left as they are.
void VehicleModel::reset() {
    Impl& m = *impl_;
    if (!m.vehicle || !m.world.is_valid(m.chassis)) return;
    const VehicleParams& p = m.p;
    const ph::Pose pose = m.world.pose(m.chassis);
    glm::vec3 nose = pose.rotation * glm::vec3(0.0f, 0.0f, -1.0f);
    nose.y = 0.0f;
    if (glm::length(nose) < 0.1f) {
        // Standing on its nose or tail: the roof shows which way it was heading.
        nose = pose.rotation * glm::vec3(0.0f, 1.0f, 0.0f);
        nose.y = 0.0f;
        if (glm::length(nose) < 0.1f) nose = glm::vec3(0.0f, 0.0f, -1.0f);
    }
    nose = glm::normalize(nose);
    // Yaw that turns -Z onto the flattened nose. A nose along +X gives -90 degrees.
    const glm::quat upright = glm::angleAxis(std::atan2(-nose.x, -nose.z), glm::vec3(0.0f, 1.0f, 0.0f));

    glm::vec3 position = pose.position;
    // Starting 2 m up finds the ground even if the car has sunk into it; the ray reaches 48 m
    // below the car. With no hit the height stays as it was.
    const auto ground = m.world.raycast(position + glm::vec3(0.0f, k_reset_probe_up, 0.0f), glm::vec3(0, -1, 0),
                                        k_reset_probe_length, m.raycaster.mask,
                                        std::span<const ph::BodyId>(&m.chassis, 1));
    if (ground) {
        // Wheels on the ground with the springs already carrying the car, so it does not bounce.
        position.y = ground->point.y + p.suspension_rest_length - m.rest_sag() + p.wheel_radius -
                     p.wheel_mount_height;
    }
    m.world.set_pose(m.chassis, position, upright);
    m.world.set_linear_velocity(m.chassis, glm::vec3(0.0f));
    m.world.set_angular_velocity(m.chassis, glm::vec3(0.0f));
    m.world.end_pairs(m.chassis);
    m.steer = 0.0f;
    for (int i = 0; i < kWheels; ++i) {
        m.vehicle->applyEngineForce(0.0f, i);
        m.vehicle->setBrake(0.0f, i);
        m.vehicle->setSteeringValue(0.0f, i);
    }
    m.vehicle->resetSuspension();
    for (int i = 0; i < kWheels; ++i) {
        btWheelInfo& w = m.vehicle->getWheelInfo(i);
        // Has to follow resetSuspension(), which sets the full rest length; the loaded length
        // matches the height chosen above.
        w.m_raycastInfo.m_suspensionLength = p.suspension_rest_length - m.rest_sag();
        m.vehicle->updateWheelTransform(i, false);
    }
}

void VehicleModel::start_engine() {
    Impl& m = *impl_;
    // An empty tank blocks starting only while consumption is on; with it off the car can run at
    // zero fuel.
    if (m.consumption && m.fuel <= 0.0f) return;
    m.engine_on = true;
}

void VehicleModel::stop_engine() { impl_->engine_on = false; }
bool VehicleModel::engine_running() const { return impl_->engine_on; }
float VehicleModel::fuel() const { return impl_->fuel; }
float VehicleModel::fuel_capacity() const { return impl_->p.fuel_capacity; }

// Refuelling re-arms the out-of-fuel signal but does not restart the engine; start_engine() has to
// be called. Setting zero does not stop the engine at once: the next update with pedal demand and
// consumption on does.
void VehicleModel::set_fuel(float level) {
    Impl& m = *impl_;
    if (!std::isfinite(level)) return;
    m.fuel = std::clamp(level, 0.0f, m.p.fuel_capacity);
    if (m.fuel > 0.0f) m.ran_dry = false;
}

bool VehicleModel::fuel_consumption() const { return impl_->consumption; }
void VehicleModel::set_fuel_consumption(bool on) { impl_->consumption = on; }

// Reads and clears the signal, so each time the tank runs dry is reported to one caller once.
bool VehicleModel::take_out_of_fuel() {
    const bool pending = impl_->signal_pending;
    impl_->signal_pending = false;
    return pending;
}

float VehicleModel::max_speed_kmh() const { return impl_->max_speed_kmh; }

void VehicleModel::set_max_speed_kmh(float kmh) {
    // Zero, negative and non-finite values are ignored, which keeps the divisor in engine_pitch()
    // above zero.
    if (std::isfinite(kmh) && kmh > 0.0f) impl_->max_speed_kmh = kmh;
}

bool VehicleModel::nitro_active() const { return impl_->nitro; }

float VehicleModel::speed_ms() const { return glm::length(impl_->world.linear_velocity(impl_->chassis)); }
float VehicleModel::speed_kmh() const { return speed_ms() * 3.6f; }

float VehicleModel::forward_speed_ms() const {
    const Impl& m = *impl_;
    const glm::vec3 nose = m.world.rotation(m.chassis) * glm::vec3(0.0f, 0.0f, -1.0f);
    return glm::dot(m.world.linear_velocity(m.chassis), nose);
}

bool VehicleModel::wheel_contact(int wheel) const {
    const Impl& m = *impl_;
    if (!m.vehicle || wheel < 0 || wheel >= kWheels) return false;
    // Result of the rays cast in the last full update(), not a fresh test.
    return m.vehicle->getWheelInfo(wheel).m_raycastInfo.m_isInContact;
}

WheelPose VehicleModel::wheel_pose(int wheel) const {
    const Impl& m = *impl_;
    if (!m.vehicle || wheel < 0 || wheel >= kWheels || !m.world.is_valid(m.chassis)) return {};
    // Bullet's transform update clears the wheel's contact flag, which the next step's tip damping
    // and the ground under the wheel read: keep it.
    const btWheelInfo::RaycastInfo contact = m.vehicle->getWheelInfo(wheel).m_raycastInfo;
    m.vehicle->updateWheelTransform(wheel, false);
    btWheelInfo& w = m.vehicle->getWheelInfo(wheel);
    w.m_raycastInfo = contact;
    // Bullet's spin angle about the axle grows as the car rolls backwards, so it already turns the right
    // way about +X for a car whose nose is -Z.
    const glm::quat spin = glm::angleAxis(w.m_rotation, glm::vec3(1.0f, 0.0f, 0.0f));
    const glm::quat steer = glm::angleAxis(w.m_steering, glm::vec3(0.0f, 1.0f, 0.0f));
    return WheelPose{ph::to_glm(w.m_worldTransform.getOrigin()), m.world.rotation(m.chassis) * steer * spin};
}

float VehicleModel::engine_pitch() const {
    const Impl& m = *impl_;
    if (!m.engine_on) return 0.0f;
    const float top = m.max_speed_kmh / 3.6f;
    const float ratio = std::min(1.0f, std::abs(forward_speed_ms()) / top);
    // Five gears: the note climbs through each gear's share of the speed and falls back as the
    // next one takes over, each gear a little higher and a little shorter in its climb.
    constexpr int k_gears = 5;
    const float in_gears = ratio * k_gears;
    const int gear = std::min(static_cast<int>(in_gears), k_gears - 1);
    const float within = in_gears - static_cast<float>(gear);
    const float note = 0.12f + 0.08f * gear + 0.5f * within * (1.0f - 0.08f * gear);
    return std::clamp(note + 0.1f * m.throttle, 0.0f, 1.0f);
}

bool VehicleModel::is_upside_down() const {
    const Impl& m = *impl_;
    // True once the car's up axis points below the horizon, a tilt of more than 90 degrees.
    return (m.world.rotation(m.chassis) * glm::vec3(0.0f, 1.0f, 0.0f)).y < 0.0f;
}

void VehicleModel::set_wheel_ray_mask(uint32_t mask) { impl_->raycaster.mask = mask; }

ph::BodyId VehicleModel::wheel_ground(int wheel) const {
    if (wheel < 0 || wheel >= kWheels || !wheel_contact(wheel)) return {};
    return impl_->raycaster.hits[wheel];
}

void VehicleModel::set_wheel_surface(int wheel, float grip, float drag) {
    if (wheel < 0 || wheel >= kWheels) return;
    impl_->grip[wheel] = std::isfinite(grip) ? std::clamp(grip, 0.05f, 4.0f) : 1.0f;
    impl_->drag[wheel] = std::isfinite(drag) ? std::clamp(drag, 0.0f, 5.0f) : 0.0f;
}
ph::BodyId VehicleModel::chassis() const { return impl_->chassis; }
const VehicleParams& VehicleModel::params() const { return impl_->p; }

}  // namespace pkg::vehicle
