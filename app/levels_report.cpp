// Reads the level files as data, without building a scene, so the report runs in a blink and
// names the file at fault when one does not read.
#include "app/levels_report.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

namespace app {

namespace {

using Json = nlohmann::json;

// Levels are read by index 0 to 29 and reported as 1 to 30; one unreadable level among them fails
// the whole report.
constexpr int k_level_count = 30;
// Counts prefab-in-prefab steps, not child nesting, so a prefab that contains itself ends in an
// error instead of endless recursion.
constexpr int k_max_prefab_depth = 32;

// Turns one level file into a LevelSummary. Component counts follow prefab instances into their
// own files, while the course length and height range come from the level's own document alone.
// Parsed files stay cached for the reader's lifetime, so a prefab shared by many levels is read
// once.
class LevelReader {
public:
    explicit LevelReader(std::filesystem::path content) : content_(std::move(content)) {}

    LevelSummary read_level(int index) {
        char name[32];
        // Index 0 gives "levels/level00", which is reported as level 1.
        std::snprintf(name, sizeof name, "levels/level%02d", index);
        LevelSummary out;
        out.level = index + 1;
        const Json& doc = prefab(name);
        count(doc, out.components, name, 0);
        out.length = course_length(doc);
        out.height_range = course_height_range(doc);
        if (doc.contains("_theme") && doc["_theme"].is_string()) out.theme = doc["_theme"].get<std::string>();
        if (doc.contains("_course") && doc["_course"].is_string()) out.shape = doc["_course"].get<std::string>();
        return out;
    }

private:
    // The returned reference must outlive later insertions, because count() walks one document
    // while loading others into the cache. std::map keeps its elements in place when it grows.
    const Json& prefab(const std::string& name) {
        if (auto it = cache_.find(name); it != cache_.end()) return it->second;
        const std::filesystem::path file = content_ / "prefabs" / (name + ".json");
        std::ifstream in(file);
        if (!in) throw std::runtime_error("prefabs/" + name + ".json: cannot be read");
        // The flags turn parse exceptions off and let comments in the file pass. Bad syntax then
        // yields a discarded value, which the next check turns into an error naming the file.
        Json doc = Json::parse(in, nullptr, false, true);
        if (doc.is_discarded() || !doc.is_object())
            throw std::runtime_error("prefabs/" + name + ".json: not a JSON object");
        return cache_.emplace(name, std::move(doc)).first->second;
    }

    // An object's components and its children's, following prefab instances into their files.
    void count(const Json& o, std::map<std::string, int>& into, const std::string& file, int depth) {
        if (!o.is_object()) return;
        if (depth > k_max_prefab_depth) throw std::runtime_error(file + ": prefabs nest too deep (a cycle?)");
        // The instance's own components and children are counted on top of the prefab's, and a
        // prefab placed twice counts twice.
        if (auto p = o.find("prefab"); p != o.end()) {
            if (!p->is_string()) throw std::runtime_error(file + ": \"prefab\" must be a name");
            const std::string name = p->get<std::string>();
            try {
                count(prefab(name), into, name, depth + 1);
            } catch (const std::runtime_error& e) {
                // Each level of nesting puts its file in front, so the message reads as a path
                // from the level down to the prefab that failed.
                throw std::runtime_error(file + ": prefab \"" + name + "\": " + e.what());
            }
        }
        if (auto cs = o.find("components"); cs != o.end() && cs->is_array())
            for (const Json& c : *cs)
                if (c.is_object() && c.contains("type") && c["type"].is_string()) ++into[c["type"].get<std::string>()];
        // Children belong to the same file, so the depth stays as it is.
        if (auto ch = o.find("children"); ch != o.end() && ch->is_array())
            for (const Json& c : *ch) count(c, into, file, depth);
    }

    // Length of the first CourseLine polyline in the level, 0 when it has none.
    static double course_length(const Json& o) {
        if (!o.is_object()) return 0.0;
        if (auto cs = o.find("components"); cs != o.end() && cs->is_array())
            for (const Json& c : *cs)
                if (c.value("type", "") == "CourseLine" && c.contains("points") && c["points"].is_array())
                    return polyline_length(c["points"]);
        // Depth first, in file order; a child that yields 0 is passed over and its next sibling is
        // tried.
        if (auto ch = o.find("children"); ch != o.end() && ch->is_array())
            for (const Json& c : *ch)
                if (double l = course_length(c); l > 0.0) return l;
        return 0.0;
    }

    // The first CourseLine's points, or null when the level has none.
    static const Json* course_points(const Json& o) {
        // The pointer leads into the document passed in, so it is valid only as long as that
        // document is.
        if (!o.is_object()) return nullptr;
        if (auto cs = o.find("components"); cs != o.end() && cs->is_array())
            for (const Json& c : *cs)
                if (c.value("type", "") == "CourseLine" && c.contains("points") && c["points"].is_array())
                    return &c["points"];
        if (auto ch = o.find("children"); ch != o.end() && ch->is_array())
            for (const Json& c : *ch)
                if (const Json* p = course_points(c)) return p;
        return nullptr;
    }

    // Highest minus lowest y, not the sum of climbs: heights 2, 5 and -1 give 6.
    static double course_height_range(const Json& o) {
        const Json* points = course_points(o);
        if (!points) return 0.0;
        double lo = 0.0, hi = 0.0;
        bool any = false;
        for (const Json& p : *points) {
            if (!p.is_array() || p.size() < 3 || !p[1].is_number()) continue;
            const double y = p[1].get<double>();
            // The first usable point sets both bounds. Starting from 0 instead would make a course
            // between 10 and 12 report 12 rather than 2.
            lo = any ? std::min(lo, y) : y;
            hi = any ? std::max(hi, y) : y;
            any = true;
        }
        return hi - lo;
    }

    // Sums the straight 3D distances between neighbours: (0,0,0), (3,0,4), (3,12,4) gives 5 + 12 =
    // 17. No points or a single one gives 0.
    static double polyline_length(const Json& points) {
        double total = 0.0;
        for (size_t i = 1; i < points.size(); ++i) {
            const Json &a = points[i - 1], &b = points[i];
            // A malformed point drops both segments that touch it; the gap is not bridged.
            if (!a.is_array() || !b.is_array() || a.size() < 3 || b.size() < 3) continue;
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) {
                // A coordinate that is not a number ends the measuring, with the length so far as
                // the result.
                if (!a[k].is_number() || !b[k].is_number()) return total;
                const double d = b[k].get<double>() - a[k].get<double>();
                sum += d * d;
            }
            total += std::sqrt(sum);
        }
        return total;
    }

    std::filesystem::path content_;
    std::map<std::string, Json> cache_;
};

// The seconds are indexed by level number minus one; a missing or negative entry leaves the
// autopilot part out.
void write_table(const std::vector<LevelSummary>& levels, const std::vector<double>& seconds, std::ostream& out) {
    for (const LevelSummary& l : levels) {
        out << "Level " << std::setw(2) << l.level << "  " << std::fixed << std::setprecision(0) << std::setw(4)
            << l.length << " m";
        if (!l.theme.empty()) out << "  " << l.theme << ", " << l.shape;
        // Precision stays set on the stream, so this one decimal also applies to the autopilot
        // time.
        out << ", " << std::setprecision(1) << l.height_range << " m up and down";
        const size_t i = static_cast<size_t>(l.level - 1);
        if (i < seconds.size() && seconds[i] >= 0.0) out << ", autopilot " << seconds[i] << " s";
        out << std::setprecision(0);
        int total = 0;
        for (const auto& [name, n] : l.components) total += n;
        out << " " << total << " components:";
        for (const auto& [name, n] : l.components) out << " " << name << " " << n;
        out << "\n";
    }
}

}  // namespace

std::vector<LevelSummary> summarise_levels(const std::filesystem::path& content_dir) {
    LevelReader reader(content_dir);
    std::vector<LevelSummary> out;
    for (int i = 0; i < k_level_count; ++i) out.push_back(reader.read_level(i));
    return out;
}

// Every level is read before anything is written, so a failure returns 1 with the output
// untouched.
int run_levels_report(const std::filesystem::path& content_dir, bool json, std::ostream& out,
                      const std::vector<double>& autopilot_seconds) {
    std::vector<LevelSummary> levels;
    try {
        levels = summarise_levels(content_dir);
    } catch (const std::exception& e) {
        spdlog::error("levels: {}", e.what());
        return 1;
    }
    if (!json) {
        write_table(levels, autopilot_seconds, out);
        return 0;
    }
    Json doc = Json::array();
    for (const LevelSummary& l : levels) {
        // Starts as an object so that a level without components gives {} and not null.
        Json comps = Json::object();
        for (const auto& [name, n] : l.components) comps[name] = n;
        const size_t i = static_cast<size_t>(l.level - 1);
        // Rounded to a tenth, 12.34 becoming 12.3; a level without a time gets null, so the key is
        // present in each entry.
        const Json seconds = i < autopilot_seconds.size() && autopilot_seconds[i] >= 0.0
                                 ? Json(std::round(autopilot_seconds[i] * 10.0) / 10.0)
                                 : Json(nullptr);
        doc.push_back({{"level", l.level},
                       {"theme", l.theme},
                       {"shape", l.shape},
                       {"length", std::round(l.length * 1000.0) / 1000.0},
                       {"height_range", std::round(l.height_range * 100.0) / 100.0},
                       {"autopilot_seconds", seconds},
                       {"components", comps}});
    }
    out << doc.dump(2) << "\n";
    return 0;
}

}  // namespace app
