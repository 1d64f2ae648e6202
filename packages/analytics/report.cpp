// Folding the queue into per-level counts.
#include "packages/analytics/report.h"

#include <cstdio>
#include <map>

#include "packages/analytics/sinks.h"

namespace pkg::analytics {

namespace {

// One pass over the events builds a row per level, and three formatters turn the finished rows
// into JSON, CSV or an aligned table. level_report keeps its rows in a map keyed by level, which
// gives the level order, and works out the rates only after the last event is counted. The
// formatters print rows in the order given, without sorting or filtering.
bool int_param(const nlohmann::json& params, const char* key, int& out) {
    if (!params.is_object() || !params.contains(key) || !params[key].is_number_integer()) return false;
    out = params[key].get<int>();
    return true;
}

}  // namespace

std::vector<LevelReport> level_report(const std::vector<QueuedEvent>& events) {
    std::map<int, LevelReport> levels;
    for (const QueuedEvent& e : events) {
        if (e.sink != sink_standard) continue;
        int level = 0;
        // A level sent as "3" or 3.0 is not an integer to the JSON library, so its event is left
        // out.
        if (!int_param(e.params, "Level", level)) continue;
        // Indexing makes the row on first sight, even for an event name counted nowhere below; the
        // zero-count check after the loop drops such a row.
        LevelReport& r = levels[level];
        r.level = level;
        if (e.name == "LevelStart") {
            ++r.starts;
        } else if (e.name == "LevelFailed") {
            ++r.failures;
        } else if (e.name == "LevelCompleted") {
            int tries = 0;
            // Only the first completion in input order can set the tries: Tries 4 and then 2
            // leaves 4. The increment runs first, so a first completion without an integer Tries
            // leaves 0 whatever follows.
            if (r.completions++ == 0 && int_param(e.params, "Tries", tries)) r.tries_at_completion = tries;
        }
    }
    std::vector<LevelReport> out;
    for (auto& [level, r] : levels) {
        if (r.starts + r.completions + r.failures == 0) continue;
        // The cast avoids integer division: 3 completions of 4 starts give 0.75, not 0.
        r.completion_rate = r.starts > 0 ? static_cast<double>(r.completions) / r.starts : 0.0;
        out.push_back(r);
    }
    return out;
}

nlohmann::json to_json(const std::vector<LevelReport>& report) {
    nlohmann::json out = nlohmann::json::array();
    for (const LevelReport& r : report)
        out.push_back({{"level", r.level}, {"starts", r.starts}, {"completions", r.completions},
                       {"failures", r.failures}, {"tries_at_completion", r.tries_at_completion},
                       {"completion_rate", r.completion_rate}});
    return out;
}

std::string to_csv(const std::vector<LevelReport>& report) {
    std::string out = "level,starts,completions,failures,tries_at_completion,completion_rate\n";
    char line[160];
    for (const LevelReport& r : report) {
        std::snprintf(line, sizeof line, "%d,%d,%d,%d,%d,%.4f\n", r.level, r.starts, r.completions, r.failures,
                      r.tries_at_completion, r.completion_rate);
        out += line;
    }
    return out;
}

std::string to_table(const std::vector<LevelReport>& report) {
    std::string out = "level  starts  completions  failures  tries_at_completion  completion_rate\n";
    char line[160];
    for (const LevelReport& r : report) {
        // Widths match the header words; the rate takes 14 characters plus the percent sign, so
        // 0.75 prints as 75.0%.
        std::snprintf(line, sizeof line, "%5d  %6d  %11d  %8d  %19d  %14.1f%%\n", r.level, r.starts, r.completions,
                      r.failures, r.tries_at_completion, r.completion_rate * 100.0);
        out += line;
    }
    if (report.empty()) out += "(no level events yet)\n";
    return out;
}

}  // namespace pkg::analytics
