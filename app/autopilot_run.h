// A whole level driven by the autopilot, headless: `hazardrun --headless --autopilot --level N`.
#pragma once

#include <functional>
#include <string>

#include "packages/vehicle/vehicle_params.h"

namespace pkg::vehicle {
class Autopilot;
}

namespace app {

class GameApp;

struct AutopilotReport {
    bool finished = false;  // the level-complete panel came up
    bool failed = false;    // a failure panel came up (reason: its name)
    std::string reason;
    double seconds = 0.0;   // game seconds from the scene load to the end of the run
    int coins_before = 0, coins_after = 0;
    float health = 0.0f;    // the HUD's health bar at the end
    int level_number = 0;
    double intro_seconds = -1.0;  // until the HUD first came up (intro and count-down); -1: never
    int checkpoints = 0;          // times the checkpoint sign came up
    int unlock_level_after = 0;   // the stored "UnlockLevel" at the end
};

// Stores "CurrentLevel" = level_number - 1, loads "GamePlay" and drives the active car along the active
// course line until the level is complete, failed, or max_game_seconds of game time have passed.
// `driver`, when given, plays the autopilot's output its own way (see app/difficulty.h).
AutopilotReport run_autopilot(GameApp& game, int level_number, double max_game_seconds,
                              std::function<pkg::vehicle::VehicleInput(pkg::vehicle::Autopilot&, float)> driver = {});

// A few lines for the console: the outcome and why, then intro, checkpoints, coins, damage and the
// unlocked level.
std::string describe(const AutopilotReport& report);

}  // namespace app
