// Scripted driving for headless runs: the fixed input or the autopilot handed to the active car.
#include "app/driving_hooks.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "app/game_app.h"
#include "app/scenario/registry.h"
#include "app/scenario/scenario_runner.h"
#include "app/watched_objects.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/input/driving_controls.h"
#include "game/play/CarRecovery.h"
#include "packages/vehicle/autopilot.h"
#include "packages/vehicle/vehicle_controller.h"

namespace app {

using pkg::vehicle::Autopilot;
using pkg::vehicle::CourseLine;
using pkg::vehicle::VehicleController;
using pkg::vehicle::VehicleInput;

DrivingDriver::DrivingDriver(GameApp& game) : game_(game), ready_watch_(std::make_unique<Watched>(game.engine())) {
    game_.engine().add_subsystem(*this);
}

DrivingDriver::~DrivingDriver() {
    release_car();
    game_.engine().remove_subsystem(*this);
}

// Only stores the value; input() hands it to the car on the next frame. While the autopilot is on,
// the fixed input is kept but not used, and it drives again once the autopilot goes off.
void DrivingDriver::set_input(std::optional<VehicleInput> input) {
    input_ = input;
    if (!input_ && !autopilot_on_) release_car();
}

// Every call drops the pilot, even on after on, so input() builds a new one. Switching off with a
// fixed input still set keeps the car, and the next input() writes that input.
void DrivingDriver::set_autopilot(bool on) {
    autopilot_on_ = on;
    pilot_.reset();
    if (!on && !input_) release_car();
}

VehicleController* DrivingDriver::car() const {
    for (VehicleController* c : game_.engine().find_components<VehicleController>())
        if (c->is_active_and_enabled()) return c;
    return nullptr;
}

void DrivingDriver::release_car() {
    if (VehicleController* c = car_.get()) c->set_input_override(std::nullopt);
    car_ = nullptr;
    pilot_.reset();
}

// Only the references go. The fixed input, the autopilot switch and the ready object stay, so
// input() picks up the next scene's active car without another call.
void DrivingDriver::scene_unloaded(engine::Engine&) {
    car_ = nullptr;
    line_ = nullptr;
    pilot_.reset();
}

void DrivingDriver::input(engine::Engine& e) {
    if (!input_ && !autopilot_on_) return;
    VehicleController* c = car();
    // Also taken when no car is active any more and c is null. The old car's override is cleared
    // first, or it would keep the last input; the pilot goes because it was built for that car.
    if (c != car_.get()) {
        if (VehicleController* old = car_.get()) old->set_input_override(std::nullopt);
        car_ = c;
        pilot_.reset();
    }
    if (!c) return;
    if (!autopilot_on_) {
        c->set_input_override(input_);
        return;
    }

    CourseLine* line = nullptr;
    for (CourseLine* l : e.find_components<CourseLine>())
        if (l->is_active_and_enabled() && l->points.size() >= 2) {
            line = l;
            break;
        }
    if (line != line_.get()) {
        line_ = line;
        pilot_.reset();
    }
    // Without a line the car gets a neutral input instead of being let go, so the player's
    // controls do not take over while the autopilot is on.
    if (!line) {
        c->set_input_override(VehicleInput{});
        return;
    }
    if (!pilot_) {
        pilot_ = std::make_unique<Autopilot>(*c, *line);
        pilot_->ready = [this, &e] {
            // Like the player, the autopilot waits for GO (a resumed level turns the HUD on early).
            if (auto* controls = e.service<engine::input::DrivingControls>(); controls && controls->held()) return false;
            if (ready_object_.empty()) return true;
            engine::Object* o = ready_watch_->find(ready_object_);
            return !o || o->active_in_hierarchy();
        };
        // The game's own reset where the HUD offers it, as the player's R key.
        pilot_->reset_car = [&e] {
            auto* r = e.find_component<game::CarRecovery>();
            if (!r || !r->is_active_and_enabled()) return false;
            r->ResetCar();
            // Tells the pilot whether a reset is running after the call, not merely that one was
            // asked for.
            return r->resetting();
        };
        pilot_->resetting = [&e] {
            auto* r = e.find_component<game::CarRecovery>();
            return r && r->resetting();
        };
    }
    const float dt = e.time().delta_time;
    c->set_input_override(pilot_driver_ ? pilot_driver_(*pilot_, dt) : pilot_->update(dt));
}

// Null and {} mean no input and let the car go, while {"throttle": 0} is an input of zeros that
// holds it. Each rejection is a std::invalid_argument, the type that install_driving_hooks
// catches.
std::optional<VehicleInput> driving_input_from_json(const nlohmann::json& j) {
    if (j.is_null() || (j.is_object() && j.empty())) return std::nullopt;
    if (!j.is_object()) throw std::invalid_argument("driving input must be an object, found " + j.dump());
    VehicleInput in;
    auto number = [&](const char* name, float& out) {
        if (!j.contains(name)) return;
        if (!j[name].is_number() || !std::isfinite(j[name].get<double>()))
            throw std::invalid_argument(std::string("driving input: \"") + name + "\" must be a number");
        out = j[name].get<float>();
    };
    auto flag = [&](const char* name, bool& out) {
        if (!j.contains(name)) return;
        if (!j[name].is_boolean())
            throw std::invalid_argument(std::string("driving input: \"") + name + "\" must be true or false");
        out = j[name].get<bool>();
    };
    // Unknown keys are refused because a misspelt "throtle" would otherwise pass silently as
    // throttle 0. A new field must be added here as well as below.
    for (const auto& [key, v] : j.items()) {
        (void)v;
        if (key != "throttle" && key != "brake" && key != "steer" && key != "handbrake" && key != "nitro")
            throw std::invalid_argument("driving input: unknown field \"" + key + "\"");
    }
    number("throttle", in.throttle);
    number("brake", in.brake);
    number("steer", in.steer);
    flag("handbrake", in.handbrake);
    flag("nitro", in.nitro);
    return in;
}

void install_driving_hooks(GameApp& game, ScenarioRunner& runner) {
    // Both runner callbacks share this driver, so it lives as long as either of them. It keeps a
    // reference to the game, which must outlive them.
    auto driver = std::make_shared<DrivingDriver>(game);
    const auto& cfg = game.config();
    if (cfg.contains("autopilot") && cfg["autopilot"].is_object() && cfg["autopilot"].contains("ready_object") &&
        cfg["autopilot"]["ready_object"].is_string())
        driver->set_ready_object(cfg["autopilot"]["ready_object"].get<std::string>());
    runner.set_driving_input = [driver](const nlohmann::json& j) {
        try {
            driver->set_input(driving_input_from_json(j));
        } catch (const std::invalid_argument& e) {
            // A scenario typo must not take the game down: say so and let go of the car.
            spdlog::error("{}", e.what());
            driver->set_input(std::nullopt);
        }
    };
    runner.set_autopilot = [driver](bool on) { driver->set_autopilot(on); };

    // {"tilt": OBJ}: degrees between the object's up and the world's (0 on its wheels, 90 on its side,
    // 180 on its roof). {"heading": OBJ}: the compass bearing of its nose on the ground plane, degrees
    // (0 along +Z, 90 along +X).
    SubjectKind tilt;
    tilt.name = "tilt";
    tilt.read = [](ScenarioRunner& r, const nlohmann::json& c, std::string& what) {
        engine::Object* o = r.pick(c["tilt"]);
        what = "tilt of " + o->path();
        // The y of a unit up vector is the cosine of its angle to the world's up: 0.5 gives 60
        // degrees. The clamp is needed because rounding can push y just past 1, where acos returns
        // NaN.
        return nlohmann::json(glm::degrees(std::acos(std::clamp(o->up().y, -1.0f, 1.0f))));
    };
    runner.registry().add_subject(std::move(tilt));
    SubjectKind heading;
    heading.name = "heading";
    heading.angles = true;
    heading.read = [](ScenarioRunner& r, const nlohmann::json& c, std::string& what) {
        engine::Object* o = r.pick(c["heading"]);
        what = "heading of " + o->path();
        const engine::Vec3 f = o->forward();
        // The result runs from -180 to 180, so a nose along -X reads -90, not 270. With the nose
        // straight up or down, x and z vanish and the bearing means nothing.
        return nlohmann::json(glm::degrees(std::atan2(f.x, f.z)));
    };
    runner.registry().add_subject(std::move(heading));
    // {"report": SUBJECT, "as": LABEL}: prints "LABEL: value" (measurements such as the handling table).
    runner.registry().add_step("report", {"as"}, [](ScenarioRunner& r, const nlohmann::json& s) {
        const SubjectKind* kind = r.registry().subject_for(s["report"]);
        if (!kind) bad_step("\"report\" takes a condition's subject, such as {\"speed\": OBJ}");
        std::string what;
        const nlohmann::json value = kind->read(r, s["report"], what);
        // Without a text label the line uses the description that read() put in `what`, so the
        // read has to come first.
        const std::string label = s.contains("as") && s["as"].is_string() ? s["as"].get<std::string>() : what;
        std::cout << "report " << label << ": " << value.dump() << "\n";
    });
}

}  // namespace app
