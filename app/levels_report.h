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
    double length = 0.0;   // metres along the course line
    std::map<std::string, int> components;  // class name -> count
};

// Reads content_dir/prefabs/levels/level00.json ... level29.json. Throws std::runtime_error naming
// the file (and the prefab that was being read) when something is missing or malformed.
std::vector<LevelSummary> summarise_levels(const std::filesystem::path& content_dir);

// JSON: [{"level": 1, "length": 320.0, "components": {"rocks": 1, ...}}, ...]. Returns the exit
// status: 0, or 1 after logging what could not be read.
int run_levels_report(const std::filesystem::path& content_dir, bool json, std::ostream& out);

}  // namespace app
