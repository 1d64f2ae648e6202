// The drivable car component: builds the driving model in the physics world from the car file, feeds it
// the player's (or the autopilot's) input each physics step and poses the car's parts; and the chase
// camera that follows it.
#include "packages/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/audio/audio_components.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "engine/input/driving_controls.h"
#include "engine/io/content_loader.h"
#include "engine/physics/scene_physics.h"
#include "engine/physics/world.h"
#include "engine/render/scene_components.h"
#include "packages/vehicle/autopilot.h"
#include "packages/vehicle/car_file.h"
#include "packages/vehicle/surface.h"
#include "packages/vehicle/vehicle_model.h"

namespace pkg::vehicle {

namespace ph = engine::physics;
using engine::Quat;
using engine::Vec3;

namespace {

// Given to the car's object and to its chassis alike, and left out of the chase camera's ray mask,
// so no body on this layer, the car's own chassis included, can pull the camera in.
constexpr int k_car_layer = 9;  // "Car"
// The driving model's nose is -Z; the scene's objects face +Z. The chassis is the object turned half round.
const Quat k_model_from_object = glm::angleAxis(glm::pi<float>(), Vec3(0.0f, 1.0f, 0.0f));
// Indexed like the model's wheels: entry i names the child that is posed from wheel_pose(i), so
// the order must match the model's.
constexpr const char* k_wheel_names[VehicleModel::kWheels] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
// Engine sound: the clip plays at this rate at idle and at this much more flat out.
constexpr float k_engine_pitch_idle = 0.6f;
constexpr float k_engine_pitch_range = 1.2f;

// Both helpers apply the same half turn about the body's own up axis. Two half turns make a whole
// one, so each undoes the other, and normalising keeps rounding from building up over repeated
// conversions.
Quat body_rotation(const Quat& object_rotation) { return glm::normalize(object_rotation * k_model_from_object); }
Quat object_rotation(const Quat& body_rotation) { return glm::normalize(body_rotation * k_model_from_object); }

}  // namespace

// While the model works (an update, a reset) the chassis is turned half round into the model's axes, and
// back into the object's straight after. In between it is in the object's axes, so the physics service
// writes its pose to the car's object as it stands and follows the object when code moves it. The turn
// changes nothing in the world step: the chassis box, its mass and inertia are the same either way round.
class VehicleController::ModelAxes {
public:
    // Expects the chassis in the object's axes, so two of these must not overlap on one body: the
    // second would turn it back while the model is still working.
    ModelAxes(ph::World& world, ph::BodyId body) : world_(world), body_(body) {
        world_.set_rotation(body_, body_rotation(world_.rotation(body_)));
    }
    // Turns whatever rotation the model left, not the one found at the start, so the steering and
    // tumbling of an update are kept and only the half turn is undone.
    ~ModelAxes() { world_.set_rotation(body_, object_rotation(world_.rotation(body_))); }
    ModelAxes(const ModelAxes&) = delete;
    ModelAxes& operator=(const ModelAxes&) = delete;

private:
    ph::World& world_;
    ph::BodyId body_;
};

// A non-null `model` is the test for the car being in the physics world. world() and body()
// dereference without checking, so callers look at `model` first.
struct VehicleController::State {
    VehicleParams file_params;  // as the car file gives them
    bool params_loaded = false;
    std::unique_ptr<VehicleModel> model;
    ph::PhysicsSystem* physics = nullptr;  // the one the model lives in
    // The state last applied to the chassis. Comparing it with carried_now() is how the physics
    // step notices the moment of being picked up or let go.
    bool carried = false;                  // kinematic, following its object
    // The parent it was authored under (a group of cars): being there is not being carried.
    engine::ObjectRef home_parent;
    // Tells "authored with no parent" from "not recorded yet"; both leave home_parent empty.
    bool home_known = false;

    float drag = 0.0f;
    std::optional<VehicleInput> input_override;
    VehicleInput last_input;
    // -1 is outside the valid 0..3, so the first step that reads the driving controls hands them
    // the type. on_disable puts it back to -1 so that a car enabled again claims the controls
    // anew.
    int applied_control_type = -1;

    // Kept while the car is inactive, so a car switched off and on again keeps its tank and engine.
    std::optional<float> fuel;
    // Empty means nothing has decided yet, and engine_on_start applies.
    std::optional<bool> engine_on;
    bool warned_no_physics = false;

    struct Wheel {
        engine::ObjectRef object;
        // The child's authored local rotation, applied before the wheel's steering and spin, so a
        // wheel mesh that was authored turned keeps that turn.
        Quat rest_rotation = engine::identity_quat();
        // From the last physics step, in the object's axes relative to the car.
        Vec3 position{0.0f};
        Quat rotation = engine::identity_quat();
        bool posed = false;
    };
    Wheel wheels[VehicleModel::kWheels];
    std::string ground_kind = "road";
    bool off_road = false;
    engine::ComponentRef<engine::audio::AudioSource> engine_sound;

    ph::World& world() const { return physics->world(); }
    ph::BodyId body() const { return model->chassis(); }
};

VehicleController::VehicleController() : state_(std::make_unique<State>()) {}
VehicleController::~VehicleController() = default;

// ---- operations ----

void VehicleController::set_mobile_control_type(int type) {
    if (type < 0 || type > 3) {
        spdlog::warn("{}: mobile control type {} is not one of 0..3; kept {}", describe(), type, mobile_control_type);
        return;
    }
    // Only the field changes here. The next physics step that reads the driving controls sees that
    // it differs from the type last applied and passes it on.
    mobile_control_type = type;
}

void VehicleController::set_nitrous(bool on) { nitrous = on; }

void VehicleController::set_max_speed(float kmh) {
    if (!std::isfinite(kmh) || kmh <= 0.0f) {
        spdlog::warn("{}: maximum speed {} ignored", describe(), kmh);
        return;
    }
    // Stored in the field as well as the live model, because on_enable builds each new model from
    // the field.
    max_speed = kmh;
    if (state_->model) state_->model->set_max_speed_kmh(kmh);
}

float VehicleController::get_max_speed() const {
    if (state_->model) return state_->model->max_speed_kmh();
    return max_speed > 0.0f ? max_speed : state_->file_params.max_speed_kmh;
}

// The live model knows best; without one, the level saved at the last disable or set by set_fuel
// counts; failing both, the tank is taken as full.
float VehicleController::fuel() const {
    if (state_->model) return state_->model->fuel();
    if (state_->fuel) return *state_->fuel;
    return fuel_capacity > 0.0f ? fuel_capacity : state_->file_params.fuel_capacity;
}

void VehicleController::set_fuel(float level) {
    if (!std::isfinite(level)) return;
    if (state_->model) {
        state_->model->set_fuel(level);
    } else {
        // With no model to clamp the level, the tank size is worked out here by the same rule as
        // in on_enable, which later hands the stored level to the new model.
        const float cap = fuel_capacity > 0.0f ? fuel_capacity : state_->file_params.fuel_capacity;
        state_->fuel = std::clamp(level, 0.0f, cap);
    }
}

void VehicleController::set_fuel_consumption(bool on) {
    fuel_consumption = on;
    if (state_->model) state_->model->set_fuel_consumption(on);
}

void VehicleController::set_drag(float drag) {
    // NaN, infinity and negative values all become 0. The value is stored first so that on_enable
    // can give it to a rebuilt chassis.
    state_->drag = std::isfinite(drag) ? std::max(0.0f, drag) : 0.0f;
    if (state_->model) state_->world().set_drag(state_->body(), state_->drag);
}

float VehicleController::get_drag() const { return state_->drag; }

void VehicleController::start_engine() {
    if (state_->model) {
        state_->model->start_engine();
    } else if (fuel() > 0.0f || !fuel_consumption) {
        // Remembered for the next on_enable. An empty tank only prevents this while fuel
        // consumption is on.
        state_->engine_on = true;
    }
}

void VehicleController::stop_engine() {
    if (state_->model) state_->model->stop_engine();
    state_->engine_on = false;
}

bool VehicleController::engine_running() const {
    if (state_->model) return state_->model->engine_running();
    return state_->engine_on.value_or(engine_on_start);
}

void VehicleController::reset() {
    State& s = *state_;
    if (!s.model || s.carried) return;
    {
        // The inner scope matters: the chassis must be back in the object's axes before its pose
        // is read below, or the car's object would be set facing backwards.
        ModelAxes axes(s.world(), s.body());
        s.model->reset();
    }
    const ph::Pose pose = s.world().pose(s.body());
    object().set_pose(pose.position, pose.rotation);
}

void VehicleController::place(const Vec3& position, const Quat& rotation) {
    State& s = *state_;
    object().set_pose(position, rotation);
    // A carried chassis needs nothing more, since the next physics step moves it to the object's
    // new pose. Otherwise the pose goes to the body unturned, as both use the object's axes
    // between model calls.
    if (!s.model || s.carried) return;
    ph::World& world = s.world();
    world.set_pose(s.body(), position, rotation);
    world.set_linear_velocity(s.body(), Vec3(0.0f));
    world.set_angular_velocity(s.body(), Vec3(0.0f));
    world.end_pairs(s.body());
}

float VehicleController::speed_kmh() const { return state_->model ? state_->model->speed_kmh() : 0.0f; }

float VehicleController::forward_speed_kmh() const {
    const State& s = *state_;
    if (!s.model) return 0.0f;
    const Vec3 nose = s.world().rotation(s.body()) * engine::k_forward;
    // The velocity's share along the nose, so sideways sliding doesn't count. The factor turns m/s
    // into km/h: 10 m/s straight ahead gives 36, and the same speed backwards gives -36.
    return glm::dot(s.world().linear_velocity(s.body()), nose) * 3.6f;
}

float VehicleController::engine_pitch() const { return state_->model ? state_->model->engine_pitch() : 0.0f; }

bool VehicleController::is_grounded() const {
    if (!state_->model) return false;
    for (int i = 0; i < VehicleModel::kWheels; ++i)
        if (state_->model->wheel_contact(i)) return true;
    return false;
}

const std::string& VehicleController::ground_kind() const { return state_->ground_kind; }
bool VehicleController::off_road() const { return state_->off_road; }

const VehicleParams& VehicleController::params() const {
    // With a model these include the max_speed and fuel_capacity overrides from the fields;
    // without one they are the car file's plain values.
    return state_->model ? state_->model->params() : state_->file_params;
}

void VehicleController::set_input_override(std::optional<VehicleInput> input) { state_->input_override = input; }
const VehicleInput& VehicleController::last_input() const { return state_->last_input; }

// ---- lifecycle ----

bool VehicleController::carried_now() const {
    const engine::Object* parent = object().parent();
    // A car authored under a group is free there and at the scene root, but carried under a
    // helicopter. A car authored at the root is carried under any parent.
    return parent && !(state_->home_known && parent == state_->home_parent.get());
}

void VehicleController::on_create() {
    State& s = *state_;
    if (!s.home_known) {
        s.home_known = true;
        s.home_parent = object().parent();
    }
    if (!s.params_loaded) {
        // Set before the attempt, so a car file that fails to load is reported once and not tried
        // again.
        s.params_loaded = true;
        auto* loader = engine().service<engine::io::ContentLoader>();
        if (!loader) {
            spdlog::error("{}: no content loader; car '{}' drives with the default tuning", describe(), car);
        } else {
            try {
                s.file_params = load_car_file(*loader, car).params;
            } catch (const CarFileError& e) {
                spdlog::error("{}: field 'car': {}; using the default tuning", describe(), e.what());
                s.file_params = VehicleParams{};
            }
        }
    }
    for (int i = 0; i < VehicleModel::kWheels; ++i) {
        if (engine::Object* w = object().find_child(k_wheel_names[i])) {
            s.wheels[i].object = w;
            // Must be read before on_update first writes the child's rotation, or steering and
            // spin would become part of the rest pose.
            s.wheels[i].rest_rotation = w->local_rotation();
        }
    }
    if (auto* src = object().get_component<engine::audio::AudioSource>(); src && src->clip == "engine")
        s.engine_sound = src;
    if (!engine_on_start) s.engine_on = false;
}

void VehicleController::on_enable() {
    State& s = *state_;
    // A second enable must not build a second chassis.
    if (s.model) return;
    auto* physics = engine().service<ph::PhysicsSystem>();
    if (!physics) {
        if (!s.warned_no_physics) spdlog::error("{}: no physics service; the car stays put", describe());
        s.warned_no_physics = true;
        return;
    }
    // A copy, so file_params stays as loaded: setting an override field back to 0 brings the
    // file's value back at the next enable.
    VehicleParams p = s.file_params;
    if (max_speed > 0.0f && std::isfinite(max_speed)) p.max_speed_kmh = max_speed;
    if (fuel_capacity > 0.0f && std::isfinite(fuel_capacity)) p.fuel_capacity = fuel_capacity;
    p.fuel_consumption_on = fuel_consumption;

    engine::Object& o = object();
    // The physics service gives an attached body its object's layer.
    o.set_layer(k_car_layer);
    s.physics = physics;
    s.model = std::make_unique<VehicleModel>(physics->world(), p, o.position(), body_rotation(o.rotation()),
                                             physics->user_id_of(o), k_car_layer);
    if (!s.model->chassis().valid()) {
        spdlog::error("{}: the chassis could not be built; the car stays put", describe());
        s.model.reset();
        return;
    }
    s.world().set_rotation(s.body(), o.rotation());  // between model calls it is in the object's axes
    if (s.fuel) s.model->set_fuel(*s.fuel);
    if (s.drag > 0.0f) s.world().set_drag(s.body(), s.drag);
    if (!s.engine_on.value_or(engine_on_start)) s.model->stop_engine();
    // Poses from before a disable are stale, so the wheels wait for the new model's first update.
    for (auto& w : s.wheels) w.posed = false;
    // A car that starts out carried is made kinematic right here; the physics step switches only
    // when the state changes.
    s.carried = carried_now();
    if (s.carried) s.world().set_kinematic(s.body(), true);
    // Comes last because the service ties the chassis to the object from here on, so its rotation
    // must already be in the object's axes.
    physics->attach_external_body(s.body(), o);
}

void VehicleController::on_disable() {
    State& s = *state_;
    if (!s.model) return;
    // Fuel and engine state are read, and the body detached, while the model still exists. A
    // second call, as from on_destroy after a disable, finds no model and returns.
    s.fuel = s.model->fuel();
    s.engine_on = s.model->engine_running();
    s.physics->detach_external_body(s.body());
    s.model.reset();
    s.physics = nullptr;
    s.carried = false;
    s.applied_control_type = -1;
}

void VehicleController::on_destroy() { on_disable(); }

void VehicleController::on_physics_step() {
    State& s = *state_;
    if (!s.model) return;
    engine::Object& o = object();
    ph::World& world = s.world();
    const ph::BodyId body = s.body();
    const float dt = time().delta_time;

    // Carried (hung under a helicopter in an intro): the chassis follows the object and pushes what it meets.
    if (carried_now()) {
        if (!s.carried) {
            s.carried = true;
            world.set_kinematic(body, true);
        }
        world.move_kinematic(body, o.position(), o.rotation());
        // Nobody drives a carried car. The model isn't updated either, so its wheels stay in their
        // last pose relative to the car.
        s.last_input = {};
        return;
    }
    if (s.carried) {
        // Let go: dynamic again where it was released, falling from rest.
        s.carried = false;
        world.set_kinematic(body, false);
        world.set_pose(body, o.position(), o.rotation());
        world.set_linear_velocity(body, Vec3(0.0f));
        world.set_angular_velocity(body, Vec3(0.0f));
    }

    VehicleInput in;
    if (s.input_override) {
        in = *s.input_override;
    } else if (auto* controls = engine().service<engine::input::DrivingControls>()) {
        if (s.applied_control_type != mobile_control_type) {
            s.applied_control_type = mobile_control_type;
            controls->set_control_type(mobile_control_type);
        }
        const auto& a = controls->actions();
        in = VehicleInput{a.throttle, a.brake, a.steer, a.handbrake, a.nitro};
    }
    // The field can only add nitro, and it does so for an input override too. last_input records
    // the result, with steer still in the caller's sign.
    in.nitro = in.nitro || nitrous;
    s.last_input = in;
    feel_ground();

    // A parked car asleep stays asleep until someone touches the pedals or the wheel.
    const bool idle = in.throttle <= 0.0f && in.brake <= 0.0f && !in.handbrake && in.steer == 0.0f;
    if (!(idle && world.is_sleeping(body))) {
        VehicleInput model_in = in;
        model_in.steer = -in.steer;  // the model's axes are the object's turned half round
        // Passed on every time, so a direct write to the field takes effect without the setter.
        s.model->set_fuel_consumption(fuel_consumption);
        // Lives to the end of this block, so the chassis pose read below is still in the model's
        // axes. That is why the wheel poses need the half turn.
        ModelAxes axes(world, body);
        s.model->update(model_in, dt);
        // Wheels as they stand now, relative to the car, for drawing.
        const ph::Pose chassis = world.pose(body);
        const Quat inv = glm::inverse(chassis.rotation);
        for (int i = 0; i < VehicleModel::kWheels; ++i) {
            State::Wheel& w = s.wheels[i];
            if (!w.object) continue;
            const WheelPose wp = s.model->wheel_pose(i);
            // The offset is first taken into the model's axes, then turned half round, which flips
            // x and z: a front wheel at (-0.8, -0.3, -1.3) becomes (0.8, -0.3, 1.3), ahead on +Z.
            w.position = k_model_from_object * (inv * (wp.position - chassis.position));
            // Multiplying on both sides restates the same rotation in the object's axes; an
            // unturned wheel stays unturned.
            w.rotation = k_model_from_object * (inv * wp.rotation) * glm::inverse(k_model_from_object);
            w.posed = true;
        }
    }
    // Handled last, with the chassis back in the object's axes, so a handler may move or even
    // disable the car: nothing after it uses the model.
    if (s.model->take_out_of_fuel()) {
        spdlog::info("{}: out of fuel", describe());
        on_out_of_fuel.invoke();
    }
}

void VehicleController::feel_ground() {
    State& s = *state_;
    static const std::string k_road = "road";
    int on_road = 0, off = 0;
    const std::string* kinds[VehicleModel::kWheels] = {};
    for (int i = 0; i < VehicleModel::kWheels; ++i) {
        const ph::BodyId ground = s.model->wheel_ground(i);
        if (!ground.valid()) {
            // A wheel in the air goes back to neutral, so the grip of the ground it left doesn't
            // linger. Its entry in `kinds` stays null and it counts for neither side.
            s.model->set_wheel_surface(i, 1.0f, 0.0f);
            continue;
        }
        const Surface* surface = find_surface(s.physics->object_of(ground));
        if (!surface || surface->is_road()) {
            s.model->set_wheel_surface(i, 1.0f, 0.0f);
            kinds[i] = &k_road;
            ++on_road;
            continue;
        }
        const SurfaceFeel f = surface->feel();
        s.model->set_wheel_surface(i, f.grip, f.drag);
        kinds[i] = &surface->kind;
        ++off;
    }
    // One wheel on grass and three in the air is off road; two on grass and two on road is not,
    // nor is a car wholly in the air.
    s.off_road = off > 0 && on_road == 0;
    // The kind most wheels stand on, the first wheel's on a tie.
    const std::string* best = &k_road;
    int best_count = 0;
    for (int i = 0; i < VehicleModel::kWheels; ++i) {
        if (!kinds[i]) continue;
        int n = 0;
        for (int j = 0; j < VehicleModel::kWheels; ++j) n += kinds[j] && *kinds[j] == *kinds[i] ? 1 : 0;
        // Strictly greater keeps the earlier wheel's kind on a tie: grass, road, road, grass
        // counts 2 for both and stays grass.
        if (n > best_count) {
            best_count = n;
            best = kinds[i];
        }
    }
    s.ground_kind = *best;
}

void VehicleController::on_update() {
    State& s = *state_;
    if (!s.model) return;
    engine::Object& o = object();
    for (State::Wheel& w : s.wheels) {
        engine::Object* wheel = w.object.get();
        if (!wheel || !w.posed || wheel->parent() != &o) continue;
        const Vec3 scale = o.lossy_scale();
        // A child's local position is multiplied by the car's scale, so it is divided out first:
        // at scale 2, an offset of 1.3 is stored as 0.65. The floor prevents division by zero.
        wheel->set_local_position(w.position / glm::max(scale, Vec3(1e-4f)));
        wheel->set_local_rotation(glm::normalize(w.rotation * w.rest_rotation));
    }
    if (auto* src = s.engine_sound.get(); src && src->enabled())
        src->set_pitch(k_engine_pitch_idle + k_engine_pitch_range * engine_pitch());
}

// ---- chase camera ----

void FollowCamera::set_target(engine::Object* t) {
    target = t;
    lost_ = false;
    snapped_ = false;
}

void FollowCamera::shake(float amplitude, float seconds) {
    if (!std::isfinite(amplitude) || !std::isfinite(seconds) || amplitude <= 0.0f || seconds <= 0.0f) return;
    // Compared with what is left of the running shake, not its start: halfway through a 0.5 m
    // shake 0.25 m remains, so 0.3 replaces it and 0.2 is ignored.
    if (amplitude < shake_now()) return;
    shake_amplitude_ = amplitude;
    shake_time_ = shake_left_ = seconds;
}

void FollowCamera::lose_target() {
    target = nullptr;
    // An empty target alone would make the camera pick the first active car, so being lost needs
    // its own flag.
    lost_ = true;
}

VehicleController* FollowCamera::followed_car() const {
    if (lost_) return nullptr;
    if (engine::Object* t = target.get(); t && t->active_in_hierarchy())
        return t->get_component<VehicleController>();
    for (VehicleController* c : engine().find_components<VehicleController>())
        if (c->is_active_and_enabled()) return c;
    return nullptr;
}

void FollowCamera::on_late_update() {
    if (lost_) return;
    engine::Object* car_object = nullptr;
    VehicleController* car = nullptr;
    // The target may be any object. Without a VehicleController it is followed with a speed ratio
    // of 0, so distance and field of view stay at their resting values.
    if (engine::Object* t = target.get(); t && t->active_in_hierarchy()) {
        car_object = t;
        car = t->get_component<VehicleController>();
    } else if ((car = followed_car())) {
        car_object = &car->object();
    }
    if (!car_object) return;
    if (car_object != followed_.get()) {
        followed_ = car_object;
        snapped_ = false;
    }

    const float dt = time().delta_time;
    const float top = car ? std::max(1.0f, car->get_max_speed()) : 100.0f;
    const float speed_ratio = car ? std::clamp(car->speed_kmh() / top, 0.0f, 1.0f) : 0.0f;

    // Behind the car's nose on the ground plane, a little further back the faster it goes.
    Vec3 back = -car_object->forward();
    back.y = 0.0f;
    // With the nose straight down nothing of the forward direction is left on the ground plane;
    // the roof then faces the way the car was heading, so its opposite is still behind.
    if (glm::length(back) < 1e-3f) back = -car_object->up();
    back.y = 0.0f;
    back = glm::length(back) < 1e-3f ? Vec3(0.0f, 0.0f, -1.0f) : glm::normalize(back);
    const Vec3 look = car_object->position() + Vec3(0.0f, look_height, 0.0f);
    const float want_distance = distance * (1.0f + k_distance_at_speed * speed_ratio);
    const Vec3 offset_dir = glm::normalize(back * want_distance + Vec3(0.0f, height - look_height, 0.0f));
    // The boom runs from the look point, not the car's origin. With the default fields at rest it
    // is 6.5 back and 1.4 up, about 6.65 long.
    const float full = glm::length(back * want_distance + Vec3(0.0f, height - look_height, 0.0f));

    // A wall between car and camera pulls it in at once; it eases back out once the view is clear.
    float allowed = full;
    if (auto* physics = engine().service<ph::PhysicsSystem>()) {
        const uint32_t mask = ph::kAllLayers & ~(1u << k_car_layer);
        Vec3 side = glm::cross(offset_dir, Vec3(0.0f, 1.0f, 0.0f));
        side = glm::length(side) < 1e-3f ? Vec3(1.0f, 0.0f, 0.0f) : glm::normalize(side);
        const Vec3 up = glm::normalize(glm::cross(side, offset_dir));
        const float r = std::max(0.0f, clearance);
        const float d = r * 0.7071f;
        const Vec3 rims[] = {Vec3(0.0f),          side * r,           -side * r,          up * r,
                             -up * r,             (side + up) * d,    (side - up) * d,    (-side + up) * d,
                             (-side - up) * d};
        Vec3 origins[std::size(rims)];
        for (size_t i = 0; i < std::size(rims); ++i) origins[i] = look + rims[i];
        std::optional<float> hits[std::size(rims)];
        // The rays reach past the camera by the wall margin, so a wall just behind it counts too:
        // with a boom of 6.65, a hit at 6.8 shortens it to 6.5.
        physics->raycast_distances(origins, offset_dir, full + k_wall_margin, mask, hits);
        for (const std::optional<float>& hit : hits) {
            // The nearest hit decides. A hit at 4.0 allows 3.7; one at 0.9 would leave 0.6, so the
            // minimum of 0.8 applies.
            if (hit) allowed = std::min(allowed, std::max(k_min_distance, *hit - k_wall_margin));
        }
    }
    // The exponential makes the smoothing independent of frame rate: at 6 per second, one 1/30 s
    // frame covers about 18% of the gap, the same as two 1/60 s frames of 9.5% each.
    const float k = 1.0f - std::exp(-std::max(0.0f, smoothing) * dt);
    if (!snapped_) {
        boom_ = allowed;
        position_ = look + offset_dir * allowed;
        fov_now_ = fov;
        snapped_ = true;
    } else {
        boom_ = allowed < boom_ ? allowed : boom_ + (allowed - boom_) * k;
        // Aims at the full boom even when a wall is in the way; the cut to boom_ below does the
        // shortening.
        const Vec3 goal = look + offset_dir * full;
        position_ += (goal - position_) * k;
        // Keep the smoothed camera inside the clear part of the boom.
        const Vec3 from_look = position_ - look;
        const float len = glm::length(from_look);
        if (len > boom_ && len > 1e-4f) position_ = look + from_look * (boom_ / len);
    }
    // The shake is added to a copy, so it never feeds into the smoothed position.
    Vec3 shown = position_;
    if (shake_left_ > 0.0f) {
        // A smooth wobble from sines of unrelated rates: the same every run, no random draw.
        shake_phase_ += static_cast<double>(dt);
        const float a = shake_now();
        const double t = shake_phase_ * 40.0;
        shown += Vec3(static_cast<float>(std::sin(t * 1.3)), static_cast<float>(std::sin(t * 1.7 + 1.0)),
                      static_cast<float>(std::sin(t * 1.1 + 2.0))) * a;
        shake_left_ = std::max(0.0f, shake_left_ - dt);
    }
    object().set_position(shown);
    // With camera and look point together there is no direction to look in, so the old rotation is
    // kept.
    if (glm::length(look - shown) > 1e-3f) object().look_at(look);

    if (auto* cam = object().get_component<engine::render::Camera>()) {
        const float want_fov = fov + (fov_at_speed - fov) * speed_ratio;
        fov_now_ += (want_fov - fov_now_) * k;
        cam->fov = fov_now_;
    }
}

// ---- registration ----

void VehicleController::register_type(engine::TypeRegistry& types) {
    // Writing a field directly skips its setter: max_speed and fuel_capacity then wait for the
    // next enable, while nitrous, fuel_consumption and mobile_control_type are read again in the
    // physics step.
    types.add<Self>()
        .HR_FIELD(car)
        .HR_FIELD(mobile_control_type)
        .HR_FIELD(nitrous)
        .HR_FIELD(max_speed)
        .HR_FIELD(fuel_capacity)
        .HR_FIELD(fuel_consumption)
        .HR_FIELD(engine_on_start)
        .HR_FIELD(on_out_of_fuel)
        .HR_METHOD(start_engine)
        .HR_METHOD(stop_engine)
        .HR_METHOD(reset)
        .HR_METHOD(set_nitrous)
        .HR_METHOD(set_mobile_control_type)
        .HR_METHOD(set_max_speed)
        .HR_METHOD(set_fuel)
        .HR_METHOD(set_fuel_consumption);
}

void FollowCamera::register_type(engine::TypeRegistry& types) {
    // Writing `target` directly makes the camera jump to the new object, but not after
    // lose_target: only set_target clears that state.
    types.add<Self>()
        .HR_FIELD(target)
        .HR_FIELD(distance)
        .HR_FIELD(height)
        .HR_FIELD(look_height)
        .HR_FIELD(smoothing)
        .HR_FIELD(fov)
        .HR_FIELD(fov_at_speed)
        .HR_FIELD(clearance)
        .HR_METHOD(lose_target)
        .HR_METHOD(snap_behind);
}

}  // namespace pkg::vehicle
