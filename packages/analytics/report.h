// What a designer tuning the levels wants from the local queue: per level, how often it was
// started, completed and failed, the tries counted at its completion, and the completion rate.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "packages/analytics/event_queue.h"

namespace pkg::analytics {

struct LevelReport {
    int level = 0;  // 1-based, as the game reports it
    int starts = 0, completions = 0, failures = 0;
    int tries_at_completion = 0;  // the "Tries" sent with the first completion; 0 if none
    double completion_rate = 0.0;  // completions / starts; 0 with no starts
};

// From the standard sink's "LevelStart", "LevelCompleted" and "LevelFailed" events (their "Level"
// parameter), in level order. The other sinks carry the same runs and are not counted again.
std::vector<LevelReport> level_report(const std::vector<QueuedEvent>& events);
nlohmann::json to_json(const std::vector<LevelReport>& report);
std::string to_table(const std::vector<LevelReport>& report);
// A header line and one line per level, comma-separated, for a spreadsheet.
std::string to_csv(const std::vector<LevelReport>& report);

}  // namespace pkg::analytics
