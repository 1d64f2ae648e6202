// The `hazardrun levels` subcommand: for each of the thirty levels its course length and how many
// of each component class it holds (prefabs resolved), as a table or as JSON.
#pragma once

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace app {

struct LevelSummary {
    int level = 0;         // 1-based
    std::string theme;     // the theme's label ("Meadow"), from the file's "_theme"
    std::string shape;     // the course shape ("meander"), from the file's "_course"
    double length = 0.0;   // metres along the course line
    double height_range = 0.0;  // metres between the course line's lowest and highest point
    std::map<std::string, int> components;  // class name -> count
};

// Reads content_dir/prefabs/levels/level00.json ... level29.json. Throws std::runtime_error naming
// the file (and the prefab that was being read) when something is missing or malformed.
std::vector<LevelSummary> summarise_levels(const std::filesystem::path& content_dir);

// JSON: [{"level": 1, "theme": "Meadow", "shape": "meander", "length": 320.0, "height_range": 8.2,
// "autopilot_seconds": 41.5, "components": {"rocks": 1, ...}}, ...]; `autopilot_seconds` per level
// (1-based order) where known, null where missing or negative. Returns the exit status: 0, or 1 after
// logging what could not be read.
int run_levels_report(const std::filesystem::path& content_dir, bool json, std::ostream& out,
                      const std::vector<double>& autopilot_seconds = {});

}  // namespace app
