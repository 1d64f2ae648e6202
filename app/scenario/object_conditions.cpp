// Condition subjects that read one component of an object: rotation, animator, particles, trail,
// the car, bodies and colliders, and the chase camera.
#include <glm/geometric.hpp>

#include "app/scenario/scenario_runner.h"
#include "engine/anim/animator.h"
#include "engine/fx/particle_system.h"
#include "engine/fx/trail_renderer.h"
#include "engine/physics/scene_physics.h"
#include "packages/vehicle/vehicle_controller.h"

namespace app {

using Json = nlohmann::json;

namespace {

using R = ScenarioRunner;

// An array rather than an object, because compare takes "near" on two arrays of equal length as
// the distance between them.
Json vec(const engine::Vec3& v) { return Json::array({v.x, v.y, v.z}); }

// self_expected stays false for what is added here, so a condition without "is" expects true. That
// suits a boolean subject; {"velocity": "/Car"} alone compares an array with true and does not
// hold.
void add(ScenarioRegistry& reg, std::string name, std::vector<std::string> options, SubjectReader read,
         bool angles = false) {
    SubjectKind k;
    k.name = std::move(name);
    k.options = std::move(options);
    k.read = std::move(read);
    k.angles = angles;
    reg.add_subject(std::move(k));
}

// A subject that reads one value of the first component of type T on the object named by the key.
template <class T, class Read>
void add_reader(ScenarioRegistry& reg, const char* name, const char* type_name, const char* label, Read read) {
    // The reader is kept in the registry and runs long after this call, hence the capture by
    // value. name, type_name and label are captured as bare pointers, so they must be string
    // literals or live as long as the registry.
    add(reg, name, {}, [=](R& r, const Json& c, std::string& what) {
        // c[name] is there to read: subject_for chose this subject because the condition has that
        // key.
        T& comp = r.pick_typed<T>(c[name], type_name);
        // The start of the failure message: check adds " is " and the found value, as in "fuel of
        // /Car is 3.5".
        what = std::string(label) + " of " + comp.object().path();
        return Json(read(comp));
    });
}

// Finds the parameter by name in the controller's list to learn its type, then asks the animator
// for the current value through the getter of that type. The result keeps its JSON type, so a Bool
// or Trigger can go without "is" while an Int or Float needs one.
Json animator_param(R& r, const Json& c, std::string& what) {
    auto& a = r.pick_typed<engine::anim::Animator>(c["animator_param"], "Animator");
    if (!c.contains("name") || !c["name"].is_string()) bad_step("\"animator_param\" needs \"name\"");
    const std::string name = c["name"].get<std::string>();
    what = "animator parameter \"" + name + "\" of " + a.object().path();
    const engine::anim::AnimatorController* ctl = a.controller_data();
    if (ctl)
        for (const auto& p : ctl->parameters) {
            if (p.name != name) continue;
            switch (p.type) {
                case engine::anim::ParamType::Int: return Json(a.get_integer(name));
                case engine::anim::ParamType::Float: return Json(a.get_float(name));
                case engine::anim::ParamType::Bool: return Json(a.get_bool(name));
                case engine::anim::ParamType::Trigger: return Json(a.is_trigger_set(name));
            }
        }
    // Reached without a controller as well as with an unknown name. It counts as a failed
    // expectation (exit 1), whereas leaving out "name" is a bad step (exit 2).
    fail_step("the animator of " + a.object().path() + " has no parameter \"" + name + "\"");
}

// The body's values: a Rigidbody's own, or a car's (which builds its chassis body itself).
Json body_value(R& r, const Json& target, const char* what_key, std::string& what) {
    engine::Object* o = r.pick(target);
    what = std::string(what_key) + " of " + o->path();
    const std::string key = what_key;
    // The Rigidbody is asked first, so an object with both components answers from its Rigidbody.
    if (auto* b = o->get_component<engine::physics::Rigidbody>()) {
        if (key == "kinematic") return b->is_kinematic;
        if (key == "gravity") return b->use_gravity;
        if (key == "drag") return b->drag;
        if (key == "velocity") return vec(b->velocity());
        // Speed is what remains after the four keys above. A key added to the list in
        // add_object_subjects needs its own branch before this line, or it would read as speed.
        return glm::length(b->velocity());
    }
    if (auto* car = o->get_component<pkg::vehicle::VehicleController>()) {
        if (key == "drag") return car->get_drag();
        // From km/h to metres per second: 90 km/h reads as 25.
        if (key == "speed") return car->speed_kmh() / 3.6f;
    }
    // Names VehicleController only for the two keys a car can answer; "gravity" on a car without a
    // Rigidbody reports just the Rigidbody.
    fail_step("object " + o->path() + " has no Rigidbody" +
              (key == "drag" || key == "speed" ? " or VehicleController" : ""));
}

}  // namespace

// The runner's constructor calls this after add_core_subjects, so a name used in both would take
// over the core entry in its place.
void add_object_subjects(ScenarioRegistry& reg) {
    using engine::anim::Animator;
    using engine::fx::ParticleSystem;
    using engine::fx::TrailRenderer;
    using pkg::vehicle::FollowCamera;
    using pkg::vehicle::VehicleController;

    // The final true marks the values as angles, which affects "near" only: found 359 against 1
    // differs by 358, wrapped to -2, and passes with "within" 3. A plain "is" still compares the
    // numbers as they stand.
    add(reg, "euler", {"local"}, [](R& r, const Json& c, std::string& what) {
        engine::Object* o = r.pick(c["euler"]);
        // A "local" that is not a boolean throws a JSON exception here, which run reports as a bad
        // step.
        const bool local = c.value("local", false);
        what = std::string(local ? "local " : "") + "rotation of " + o->path();
        return vec(local ? o->local_euler() : o->euler());
    }, true);

    add_reader<Animator>(reg, "animator_state", "Animator", "animator state",
                         [](const Animator& a) { return a.current_state(); });
    add_reader<Animator>(reg, "animator_time", "Animator", "animator normalized time",
                         [](const Animator& a) { return a.normalized_time(); });
    add_reader<Animator>(reg, "animator_enabled", "Animator", "animator enabled",
                         [](const Animator& a) { return a.enabled(); });
    add(reg, "animator_param", {"name"}, animator_param);

    add_reader<ParticleSystem>(reg, "particles_playing", "ParticleSystem", "particles playing",
                               [](const ParticleSystem& p) { return p.is_playing(); });
    // A trail records while its component is enabled on an active object.
    add_reader<TrailRenderer>(reg, "trail_emitting", "TrailRenderer", "trail emitting", [](const TrailRenderer& t) {
        return t.enabled() && t.object().active_in_hierarchy();
    });
    add_reader<TrailRenderer>(reg, "trail_points", "TrailRenderer", "trail points",
                              [](const TrailRenderer& t) { return t.point_count(); });

    add_reader<VehicleController>(reg, "fuel", "VehicleController", "fuel",
                                  [](const VehicleController& v) { return v.fuel(); });
    add_reader<VehicleController>(reg, "engine_running", "VehicleController", "engine running",
                                  [](const VehicleController& v) { return v.engine_running(); });

    // Each reader keeps its own copy of the pointer to a literal, which outlives the loop. The
    // same key serves as subject name, as the field holding the target and as the selector in
    // body_value.
    for (const char* key : {"kinematic", "gravity", "drag", "velocity", "speed"})
        add(reg, key, {}, [key](R& r, const Json& c, std::string& what) { return body_value(r, c[key], key, what); });

    add(reg, "collider_enabled", {"component"}, [](R& r, const Json& c, std::string& what) {
        engine::Object* o = r.pick(c["collider_enabled"]);
        // Without "component" the first collider of any kind is read; a more exact type picks
        // among several on one object.
        const std::string type = c.value("component", std::string("Collider"));
        engine::Component* comp = r.pick_component(*o, type);
        // The object may well have a component of the named type that is no collider. That is a
        // mistake in the scenario, so a bad step, while a component that is absent fails inside
        // pick_component.
        if (!dynamic_cast<engine::physics::Collider*>(comp)) bad_step(type + " is not a collider type");
        what = comp->describe() + " enabled";
        return Json(comp->enabled());
    });

    // The car the chase camera follows now, by path; null when it follows none.
    add_reader<FollowCamera>(reg, "camera_target", "FollowCamera", "camera target", [](const FollowCamera& cam) {
        // Not following and following without a car both read as null, which a condition can
        // expect with "is": null or {"missing": true}.
        const VehicleController* car = cam.following() ? cam.followed_car() : nullptr;
        return car ? Json(car->object().path()) : Json(nullptr);
    });
}

}  // namespace app
