// Scripted driving for headless runs: a fixed input or the autopilot on the active car, each frame.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/refs.h"
#include "engine/core/subsystem.h"
#include "packages/vehicle/vehicle_params.h"

namespace pkg::vehicle {
class Autopilot;
class CourseLine;
class VehicleController;
}  // namespace pkg::vehicle

namespace app {

class GameApp;
class ScenarioRunner;
class Watched;

// Plugs into the frame's input step: gives the active car (the first active, enabled VehicleController)
// either the scripted input or the autopilot's, following the active CourseLine. Removes itself from the
// engine when destroyed.
class DrivingDriver : public engine::Subsystem {
public:
    explicit DrivingDriver(GameApp& game);
    ~DrivingDriver() override;
    DrivingDriver(const DrivingDriver&) = delete;
    DrivingDriver& operator=(const DrivingDriver&) = delete;

    // Held until changed; nullopt lets go (the player's controls drive again).
    void set_input(std::optional<pkg::vehicle::VehicleInput> input);
    void set_autopilot(bool on);
    bool autopilot() const { return autopilot_on_; }
    // The autopilot waits while this object (a path, as in the game configuration) exists and is
    // inactive; empty: always ready.
    void set_ready_object(std::string path) { ready_object_ = std::move(path); }
    // Plays the autopilot through this instead of taking its output as it is (simulated drivers).
    void set_pilot_driver(std::function<pkg::vehicle::VehicleInput(pkg::vehicle::Autopilot&, float)> driver) {
        pilot_driver_ = std::move(driver);
    }

    pkg::vehicle::VehicleController* car() const;
    const pkg::vehicle::Autopilot* pilot() const { return pilot_.get(); }

    void input(engine::Engine& e) override;
    void scene_unloaded(engine::Engine& e) override;

private:
    void release_car();

    GameApp& game_;
    std::optional<pkg::vehicle::VehicleInput> input_;
    bool autopilot_on_ = false;
    std::string ready_object_;
    std::unique_ptr<Watched> ready_watch_;  // finds ready_object_ without a lookup each frame
    engine::ComponentRef<pkg::vehicle::VehicleController> car_;
    engine::ComponentRef<pkg::vehicle::CourseLine> line_;
    std::unique_ptr<pkg::vehicle::Autopilot> pilot_;
    std::function<pkg::vehicle::VehicleInput(pkg::vehicle::Autopilot&, float)> pilot_driver_;
};

// {"throttle", "brake", "steer", "handbrake", "nitro"}, any missing field 0 or false; null or {} is
// nothing (nullopt). Throws std::invalid_argument naming a field of the wrong type.
std::optional<pkg::vehicle::VehicleInput> driving_input_from_json(const nlohmann::json& j);

// Fills the scenario runner's `drive` and `autopilot` steps.
void install_driving_hooks(GameApp& game, ScenarioRunner& runner);

}  // namespace app
