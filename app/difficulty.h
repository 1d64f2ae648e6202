// Measured difficulty: simulated drivers play the levels headless and say how often each finishes and
// how fast. `hazardrun difficulty [--json] [--runs N] [--level N] [--jobs N]`.
//
// The drivers are the autopilot's output played the way a kind of player would:
//   throttle  full throttle from GO, never steers, brakes or resets;
//   novice    the autopilot seen through a reaction delay (about 0.35 s), with steering noise, a short
//             look-ahead, braking planned too late and cornering too fast, and no nitrous;
//   expert    the autopilot itself.
// Every run starts from a fresh store in a process of its own; runs go in parallel and are seeded, so
// the same command gives the same table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "packages/vehicle/vehicle_params.h"

namespace pkg::vehicle {
class Autopilot;
}

namespace app {

class GameApp;
struct AppOptions;

enum class DriverKind { throttle, novice, expert };

const char* driver_name(DriverKind kind);
std::optional<DriverKind> driver_from_name(const std::string& name);

// What a driver does with the autopilot each frame: the input for the car. Seeded (the novice's noise).
using PilotDriver = std::function<pkg::vehicle::VehicleInput(pkg::vehicle::Autopilot& pilot, float dt)>;
PilotDriver make_driver(DriverKind kind, uint64_t seed);

struct DifficultyRun {
    int level = 0;
    DriverKind driver = DriverKind::expert;
    uint64_t seed = 0;
    bool completed = false;
    double seconds = 0.0;  // driving time from GO to the finish (completed runs)
    std::string outcome;   // "complete", a failure panel's name, "time out", or what went wrong
};

// One run in this process, on the game's store as it is (the caller makes it fresh).
DifficultyRun run_difficulty_once(GameApp& game, int level, DriverKind driver, uint64_t seed,
                                  double max_game_seconds);

// Runs each (level, driver, seed) as `exe difficulty --one ...` in up to `jobs` processes at a time.
std::vector<DifficultyRun> run_difficulty_parallel(const std::filesystem::path& exe, const AppOptions& options,
                                                   const std::vector<DifficultyRun>& wanted, int jobs);

struct DifficultyRow {
    int level = 0;
    DriverKind driver = DriverKind::expert;
    int runs = 0;
    int completed = 0;
    std::optional<double> median_seconds;  // of the completed runs
};

std::vector<DifficultyRow> summarise_difficulty(const std::vector<DifficultyRun>& runs);
// [{"level", "driver", "runs", "completed", "median_seconds"}, ...] (median null when none finished).
std::string difficulty_json(const std::vector<DifficultyRow>& rows);
// A Markdown table: one row per level, a column per driver ("6/8, 71.2 s").
std::string difficulty_markdown(const std::vector<DifficultyRow>& rows);

struct DifficultyCommand {
    bool json = false;
    bool markdown = false;
    int runs = 8;
    int level = 0;  // 0: all thirty
    int jobs = 0;   // 0: half the machine's cores
    std::vector<std::string> drivers{"throttle", "novice", "expert"};
    // Files whose difficulty section (between "<!-- difficulty -->" and "<!-- /difficulty -->", added
    // at the end when missing) is replaced by the table: Markdown, or HTML for .html files.
    std::vector<std::string> write;
    // --one LEVEL DRIVER SEED: a single run in this process, printed as one JSON line (the parent's child).
    std::vector<std::string> one;
};

// The table as HTML, for the gallery page.
std::string difficulty_html(const std::vector<DifficultyRow>& rows);
// Puts `table` between the markers of `text` (appending them, before "</body>" if there is one).
std::string with_difficulty_section(const std::string& text, const std::string& table);

int run_difficulty_command(const DifficultyCommand& cmd, const AppOptions& options, std::ostream& out);

// The expert's driving seconds per level (1-based), from one run each in parallel; -1 where it did not
// finish. For `hazardrun levels`.
std::vector<double> autopilot_seconds(const AppOptions& options, int jobs = 0);

}  // namespace app
