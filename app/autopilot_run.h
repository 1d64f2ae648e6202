// A whole level driven by the autopilot, headless: `hazardrun --headless --autopilot --level N`.
#pragma once

#include <string>

namespace app {

class GameApp;

struct AutopilotReport {
    bool finished = false;  // the level-complete panel came up
    bool failed = false;    // a failure panel came up (reason: its name)
    std::string reason;
    double seconds = 0.0;   // game seconds from the scene load to the end of the run
    int coins_before = 0, coins_after = 0;
    float health = 0.0f;    // the HUD's health bar at the end
};

// Stores "CurrentLevel" = level_number - 1, loads "GamePlay" and drives the active car along the active
// course line until the level is complete, failed, or max_game_seconds of game time have passed.
AutopilotReport run_autopilot(GameApp& game, int level_number, double max_game_seconds);

// One line for the console: "level complete in 41.3 s, coins 0 -> 5000, health 0.85".
std::string describe(const AutopilotReport& report);

}  // namespace app
