// Simulated drivers on the autopilot, their runs in parallel processes, and the table they make.
#include "app/difficulty.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "app/autopilot_run.h"
#include "app/game_app.h"
#include "packages/vehicle/autopilot.h"

// Measures how hard the levels are by letting simulated drivers play them and tallying the
// results. The parent builds a list of seeded runs, starts this same program once for each, and
// reads one JSON line back from its output. The runs are then grouped by level and driver, and the
// rows are written as JSON, Markdown or HTML. A child, started with --one, plays a single level
// through run_autopilot and prints that line. Its keys have to match the ones parse_child looks
// up, and the arguments built in run_difficulty_parallel have to match what the --one branch
// expects.
extern char** environ;

namespace app {

using pkg::vehicle::Autopilot;
using pkg::vehicle::VehicleInput;

namespace {

// Bounds the level of a --one run, the default range, the blocks of the Markdown table and the
// size of the autopilot_seconds result. The --one error text spells out 30 separately.
constexpr int k_level_count = 30;
constexpr double k_max_game_seconds = 300.0;  // a run still going after this is a time out

// The novice: what the autopilot would do, 0.35 s late, with a wandering hand on the wheel, looking
// half as far ahead, braking late, cornering fast and never using nitrous.
class Novice {
public:
    // The same seed gives the same sequence of steering noise. Clock, queue and noise carry on
    // from call to call, so a new run needs a new object.
    explicit Novice(uint64_t seed) : rng_(seed) {}

    VehicleInput operator()(Autopilot& pilot, float dt) {
        // The autopilot is first available here, not in the constructor, so the tuning waits for
        // the first call.
        if (!tuned_) {
            pilot.set_look_ahead_scale(k_look_scale);
            pilot.brake_decel = k_brake_decel;
            pilot.lateral_accel = k_lateral_accel;
            tuned_ = true;
        }
        clock_ += dt;
        // The autopilot is updated on each call, although its answer is used later; the stamp is
        // the clock after this frame's step.
        queue_.push_back({clock_, pilot.update(dt)});
        // Releases what is at least 0.35 s old and keeps the newest of it. With frames of 0.1 s
        // and the clock at 0.5, entries stamped up to 0.15 are due, so the car gets the input from
        // 0.1. Until the first one is due, held_ is the default input.
        while (!queue_.empty() && queue_.front().first <= clock_ - k_reaction) {
            held_ = queue_.front().second;
            queue_.pop_front();
        }
        // The hand's drift: a slow random wander around where it means to steer.
        std::normal_distribution<float> normal(0.0f, 1.0f);
        // The first term pulls the noise back to zero, the second pushes it at random. The square
        // root of dt keeps the spread much the same at different frame rates. With dt 0.02 and
        // noise 0.1 the pull is -0.004 and the push has a deviation of about 0.024. The max keeps
        // a negative dt out of the root.
        noise_ += -noise_ / k_noise_time * dt + k_noise * std::sqrt(std::max(dt, 0.0f)) * normal(rng_);
        // Works on a copy, because held_ may be used again next frame and must not gather the
        // noise.
        VehicleInput out = held_;
        // Noise on top of full lock could leave the range from -1 to 1.
        out.steer = std::clamp(out.steer + noise_, -1.0f, 1.0f);
        out.nitro = false;
        return out;
    }

private:
    static constexpr double k_reaction = 0.35;     // s between seeing and doing
    static constexpr float k_noise = 0.17f;        // steering wander (per √s)
    static constexpr float k_noise_time = 0.5f;    // s the wander takes to settle back
    static constexpr float k_look_scale = 0.65f;   // of the autopilot's look-ahead
    static constexpr float k_brake_decel = 8.0f;   // m/s² it counts on when braking (the autopilot: 6)
    static constexpr float k_lateral_accel = 7.5f;  // m/s² it dares in corners (the autopilot: 7)

    std::mt19937_64 rng_;
    std::deque<std::pair<double, VehicleInput>> queue_;
    VehicleInput held_{};
    double clock_ = 0.0;
    float noise_ = 0.0f;
    bool tuned_ = false;
};

// Sorts its own copy. The list must not be empty, since an empty one would be indexed before its
// start; summarise_difficulty checks that first. For 60, 70, 80 and 100 the result is 75.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// A started run: out is the read end of its pipe, which stays open until read_all closes it, and
// index is its place in both the wanted list and the results.
struct Child {
    pid_t pid = -1;
    int out = -1;
    size_t index = 0;
};

// Starts `args` with its standard output on a pipe and its errors dropped. No shell is involved.
bool spawn(const std::vector<std::string>& args, Child& child) {
    // fds[0] is the read end, kept by the parent; fds[1] is the write end, meant for the child.
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in the order they are added, so the write end has to become
    // standard output before the original descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    // posix_spawn takes non-const pointers. They point into the strings of args, which outlive the
    // call.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // The argument list has to end with a null pointer.
    argv.push_back(nullptr);
    // args[0] is taken as a path, with no search through PATH. The child gets this process's
    // environment.
    const int rc = posix_spawn(&child.pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or read_all would wait for an end of file that does
    // not come. Closing it before the next spawn also keeps later children from inheriting it.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    child.out = fds[0];
    return true;
}

// Reads until the end of the stream, closes fd and returns the text. An interrupted read is tried
// again; another error ends the loop with what has arrived so far. The caller must not use or
// close fd afterwards.
std::string read_all(int fd) {
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    close(fd);
    return text;
}

// The child's report: the last line that is a JSON object.
bool parse_child(const std::string& text, DifficultyRun& run) {
    std::istringstream lines(text);
    std::string line, last;
    // Other output may come before the report, so later candidates replace earlier ones.
    while (std::getline(lines, line))
        if (!line.empty() && line.front() == '{') last = line;
    // With exceptions turned off, bad text gives a discarded value. That also covers output with
    // no candidate line, where last is still empty.
    const auto j = nlohmann::json::parse(last, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    run.completed = j.value("completed", false);
    run.seconds = j.value("seconds", 0.0);
    run.outcome = j.value("outcome", std::string("?"));
    return true;
}

int default_jobs() {
    // hardware_concurrency may return 0 when the count is unknown. Eight cores give 4 jobs; one
    // core gives 0 after halving, which is raised to 1.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<int>(std::max(1u, cores / 2));
}

}  // namespace

const char* driver_name(DriverKind kind) {
    switch (kind) {
    case DriverKind::throttle: return "throttle";
    case DriverKind::novice: return "novice";
    case DriverKind::expert: return "expert";
    }
    return "?";
}

// Compares with driver_name, so the spelling is kept in one place; the match is exact, including
// case.
std::optional<DriverKind> driver_from_name(const std::string& name) {
    for (DriverKind k : {DriverKind::throttle, DriverKind::novice, DriverKind::expert})
        if (name == driver_name(k)) return k;
    return std::nullopt;
}

PilotDriver make_driver(DriverKind kind, uint64_t seed) {
    switch (kind) {
    case DriverKind::throttle:
        // Full throttle from GO; the autopilot is asked only whether it is time to go.
        return [](Autopilot& pilot, float) {
            VehicleInput in;
            // A pilot with no ready callback counts as ready, so the throttle opens at once.
            if (!pilot.ready || pilot.ready()) in.throttle = 1.0f;
            return in;
        };
    // The object moves into the returned function, which then carries the queue and the noise with
    // it.
    case DriverKind::novice: return Novice(seed);
    case DriverKind::expert: break;
    }
    // The expert arrives here by its break: the autopilot's output goes to the car unchanged.
    return [](Autopilot& pilot, float dt) { return pilot.update(dt); };
}

DifficultyRun run_difficulty_once(GameApp& game, int level, DriverKind driver, uint64_t seed, double max_game_seconds) {
    DifficultyRun run;
    run.level = level;
    run.driver = driver;
    run.seed = seed;
    const AutopilotReport r = run_autopilot(game, level, max_game_seconds, make_driver(driver, seed));
    run.completed = r.finished;
    // Takes the intro off the total: 80 s with an intro of 12.5 s counts as 67.5 s of driving. If
    // the HUD did not come up, the whole time stands.
    run.seconds = r.intro_seconds >= 0.0 ? r.seconds - r.intro_seconds : r.seconds;
    run.outcome = r.finished ? "complete" : r.reason;
    return run;
}

// Keeps up to `jobs` children going and starts another as one ends. Results go in by index, so
// they come back in the order of `wanted`, whatever order the children finish in.
std::vector<DifficultyRun> run_difficulty_parallel(const std::filesystem::path& exe, const AppOptions& options,
                                                   const std::vector<DifficultyRun>& wanted, int jobs) {
    // Starting from a copy keeps level, driver and seed in the entry even when its run fails.
    std::vector<DifficultyRun> out = wanted;
    if (jobs <= 0) jobs = default_jobs();
    std::map<pid_t, Child> running;
    size_t next = 0;
    auto start = [&](size_t i) {
        const DifficultyRun& w = wanted[i];
        std::vector<std::string> args{exe.string(), "--quiet"};
        // The child has to load the same content as the parent, so a given directory is passed on.
        if (!options.content_dir.empty()) {
            args.push_back("--content");
            args.push_back(options.content_dir.string());
        }
        args.insert(args.end(), {"difficulty", "--one", std::to_string(w.level), driver_name(w.driver),
                                 std::to_string(w.seed)});
        Child c;
        c.index = i;
        // A run that does not start is not added to `running`, so nothing waits for it. The "could
        // not" at the start of its outcome is what run_difficulty_command looks for.
        if (!spawn(args, c)) {
            out[i].outcome = std::string("could not start a run: ") + std::strerror(errno);
            return;
        }
        running[c.pid] = c;
    };
    while (next < wanted.size() || !running.empty()) {
        while (next < wanted.size() && static_cast<int>(running.size()) < jobs) start(next++);
        // With at least one job allowed, this happens when the remaining starts all failed. The
        // outer condition then ends the loop, where waitpid would have no child to wait for.
        if (running.empty()) continue;
        int status = 0;
        // Waits for whichever child ends first, so one slow level does not hold up the other
        // slots.
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR) continue;
            break;
        }
        auto it = running.find(pid);
        // waitpid(-1) can also return a child that was started elsewhere in the process.
        if (it == running.end()) continue;
        // Copied out because the erase below invalidates the iterator.
        const Child c = it->second;
        running.erase(it);
        // A report is a line: far less than a pipe holds, so the child never waited on us to read it.
        const std::string text = read_all(c.out);
        DifficultyRun& run = out[c.index];
        // The exit status matters just when there is no report. Both texts start with "the run",
        // which marks them as broken runs for run_difficulty_command.
        if (!parse_child(text, run)) {
            run.completed = false;
            run.outcome = WIFSIGNALED(status) ? "the run crashed (signal " + std::to_string(WTERMSIG(status)) + ")"
                                              : "the run gave no report";
        }
    }
    return out;
}

std::vector<DifficultyRow> summarise_difficulty(const std::vector<DifficultyRun>& runs) {
    // The key orders the groups by level and then by the driver's place in the enum, so the rows
    // come out sorted. The pointers refer to `runs`, which outlives the map.
    std::map<std::pair<int, int>, std::vector<const DifficultyRun*>> groups;
    for (const DifficultyRun& r : runs) groups[{r.level, static_cast<int>(r.driver)}].push_back(&r);
    std::vector<DifficultyRow> rows;
    for (const auto& [key, group] : groups) {
        DifficultyRow row;
        row.level = key.first;
        row.driver = static_cast<DriverKind>(key.second);
        row.runs = static_cast<int>(group.size());
        std::vector<double> times;
        for (const DifficultyRun* r : group)
            if (r->completed) times.push_back(r->seconds);
        row.completed = static_cast<int>(times.size());
        // With no completed run the median stays unset, which the writers show as null or leave
        // out of the cell.
        if (!times.empty()) row.median_seconds = median(times);
        rows.push_back(row);
    }
    return rows;
}

std::string difficulty_json(const std::vector<DifficultyRow>& rows) {
    nlohmann::json doc = nlohmann::json::array();
    for (const DifficultyRow& r : rows) {
        nlohmann::json row = {{"level", r.level}, {"driver", driver_name(r.driver)}, {"runs", r.runs},
                              {"completed", r.completed}};
        // Rounds to one decimal: 71.26 becomes 712.6, then 713, then 71.3.
        row["median_seconds"] = r.median_seconds ? nlohmann::json(std::round(*r.median_seconds * 10.0) / 10.0)
                                                 : nlohmann::json(nullptr);
        doc.push_back(row);
    }
    return doc.dump(2);
}

std::string difficulty_markdown(const std::vector<DifficultyRow>& rows) {
    // Holds pointers into `rows`. If a level and driver occur twice, the later row takes the cell.
    std::map<int, std::map<DriverKind, const DifficultyRow*>> by_level;
    std::vector<DriverKind> drivers;
    for (const DifficultyRow& r : rows) {
        by_level[r.level][r.driver] = &r;
        if (std::find(drivers.begin(), drivers.end(), r.driver) == drivers.end()) drivers.push_back(r.driver);
    }
    // Puts the columns in enum order, whatever order the rows had; drivers without rows get no
    // column.
    std::sort(drivers.begin(), drivers.end());
    std::string out = "| Level |";
    std::string rule = "|---|";
    for (DriverKind d : drivers) {
        out += std::string(" ") + driver_name(d) + " |";
        rule += "---|";
    }
    out += "\n" + rule + "\n";
    char buf[64];
    for (const auto& [level, cells] : by_level) {
        out += "| " + std::to_string(level) + " |";
        for (DriverKind d : drivers) {
            auto it = cells.find(d);
            if (it == cells.end()) {
                out += " - |";
                continue;
            }
            const DifficultyRow& r = *it->second;
            if (r.median_seconds)
                std::snprintf(buf, sizeof buf, " %d/%d, %.1f s |", r.completed, r.runs, *r.median_seconds);
            else
                std::snprintf(buf, sizeof buf, " %d/%d |", r.completed, r.runs);
            out += buf;
        }
        out += "\n";
    }
    // The share of runs finished per block of five levels, driver by driver.
    out += "\n| Levels |";
    rule = "|---|";
    for (DriverKind d : drivers) {
        out += std::string(" ") + driver_name(d) + " |";
        rule += "---|";
    }
    out += "\n" + rule + "\n";
    // The blocks are 1-5, 6-10 and so on up to 26-30.
    for (int first = 1; first <= k_level_count; first += 5) {
        bool any = false;
        std::string line = "| " + std::to_string(first) + "-" + std::to_string(first + 4) + " |";
        for (DriverKind d : drivers) {
            // Adds up counts instead of averaging percentages, so levels with more runs weigh
            // more: 6 of 8 and 2 of 8 make 8 of 16, or 50 %.
            int runs = 0, done = 0;
            for (const DifficultyRow& r : rows)
                if (r.driver == d && r.level >= first && r.level < first + 5) {
                    runs += r.runs;
                    done += r.completed;
                }
            any = any || runs > 0;
            if (runs)
                std::snprintf(buf, sizeof buf, " %.0f %% |", 100.0 * done / runs);
            else
                std::snprintf(buf, sizeof buf, " - |");
            line += buf;
        }
        // A block in which no driver has runs is left out, as when a single level was asked for.
        if (any) out += line + "\n";
    }
    return out;
}

std::string difficulty_html(const std::vector<DifficultyRow>& rows) {
    std::map<int, std::map<DriverKind, const DifficultyRow*>> by_level;
    for (const DifficultyRow& r : rows) by_level[r.level][r.driver] = &r;
    std::string out = "<h2>Difficulty</h2>\n<p>Runs finished and median driving time (s) per simulated driver, from "
                      "<code>hazardrun difficulty</code>.</p>\n<table>\n<tr><th>Level</th>";
    // The columns are fixed here, unlike in the Markdown table; a driver without a row shows a
    // dash.
    const DriverKind all[] = {DriverKind::throttle, DriverKind::novice, DriverKind::expert};
    for (DriverKind d : all) out += std::string("<th>") + driver_name(d) + "</th>";
    out += "</tr>\n";
    char buf[64];
    for (const auto& [level, cells] : by_level) {
        out += "<tr><td>" + std::to_string(level) + "</td>";
        for (DriverKind d : all) {
            auto it = cells.find(d);
            if (it == cells.end()) {
                out += "<td>-</td>";
                continue;
            }
            const DifficultyRow& r = *it->second;
            if (r.median_seconds)
                std::snprintf(buf, sizeof buf, "<td>%d/%d, %.1f</td>", r.completed, r.runs, *r.median_seconds);
            else
                std::snprintf(buf, sizeof buf, "<td>%d/%d</td>", r.completed, r.runs);
            out += buf;
        }
        out += "</tr>\n";
    }
    return out + "</table>\n";
}

std::string with_difficulty_section(const std::string& text, const std::string& table) {
    const std::string open = "<!-- difficulty -->", close = "<!-- /difficulty -->";
    const auto a = text.find(open), b = text.find(close);
    // Both markers stay in the text, so the next call finds them and replaces the table again. The
    // table has to end with a newline for the closing marker to stand on its own line.
    if (a != std::string::npos && b != std::string::npos && b > a)
        return text.substr(0, a + open.size()) + "\n" + table + text.substr(b);
    const std::string section = open + "\n" + table + close + "\n";
    // The last "</body>" is used, so an earlier mention of the tag in the page's text does not
    // catch the section.
    if (const auto body = text.rfind("</body>"); body != std::string::npos)
        return text.substr(0, body) + section + text.substr(body);
    // The opening marker starts on a line of its own; empty text gives just the section.
    return text + (text.empty() || text.back() == '\n' ? "" : "\n") + section;
}

// Returns 0 when all went through, 1 when a run broke, a file could not be written or the
// program's own path was not found, and 2 for bad arguments.
int run_difficulty_command(const DifficultyCommand& cmd, const AppOptions& options, std::ostream& out) {
    if (!cmd.one.empty()) {
        // A child run: LEVEL DRIVER SEED, on an empty store in memory.
        int level = 0;
        uint64_t seed = 0;
        DriverKind driver = DriverKind::expert;
        bool ok = cmd.one.size() == 3;
        // stoi and stoull throw on text that is not a number or does not fit; that is treated like
        // any other bad argument.
        try {
            if (ok) {
                level = std::stoi(cmd.one[0]);
                seed = std::stoull(cmd.one[2]);
                const auto d = driver_from_name(cmd.one[1]);
                ok = d.has_value();
                if (d) driver = *d;
            }
        } catch (const std::exception&) {
            ok = false;
        }
        if (!ok || level < 1 || level > k_level_count) {
            spdlog::error("difficulty --one: expected LEVEL (1-30) DRIVER (throttle, novice, expert) SEED");
            return 2;
        }
        // A copy, so the caller's options stay as they are. The in-memory store keeps the runs
        // from seeing each other's coins and unlocked levels.
        AppOptions o = options;
        o.headless = true;
        o.in_memory_store = true;
        o.quiet = true;
        o.seed = seed;
        GameApp game(o);
        const DifficultyRun r = run_difficulty_once(game, level, driver, seed, k_max_game_seconds);
        out << nlohmann::json{{"level", r.level}, {"driver", driver_name(r.driver)}, {"completed", r.completed},
                              {"seconds", r.seconds}, {"outcome", r.outcome}}
                   .dump()
            << "\n";
        // A lost level also returns 0: the parent reads the outcome from the line, not from the
        // exit code.
        return 0;
    }
    std::vector<DriverKind> drivers;
    for (const std::string& name : cmd.drivers) {
        const auto d = driver_from_name(name);
        // An unknown name stops the command before any run has started.
        if (!d) {
            spdlog::error("difficulty: no driver \"{}\" (throttle, novice, expert)", name);
            return 2;
        }
        drivers.push_back(*d);
    }
    std::vector<DifficultyRun> wanted;
    // A level of 0 or below selects the whole range; a positive one selects just that level. At
    // least one run per driver is made, even if fewer are asked for.
    const int first = cmd.level > 0 ? cmd.level : 1, last = cmd.level > 0 ? cmd.level : k_level_count;
    for (int level = first; level <= last; ++level)
        for (DriverKind d : drivers)
            for (int k = 0; k < std::max(cmd.runs, 1); ++k) {
                DifficultyRun w;
                w.level = level;
                w.driver = d;
                // Level 7, third run (k = 2) gives 7003. The drivers share the seeds of a level,
                // and seeds of different levels do not meet up to 1000 runs.
                w.seed = 1000u * static_cast<uint64_t>(level) + static_cast<uint64_t>(k) + 1;
                wanted.push_back(w);
            }
    std::error_code ec;
    // This link leads to the running executable on Linux, so the children are the same program
    // wherever it was started from.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        spdlog::error("difficulty: cannot find this program to run it again: {}", ec.message());
        return 1;
    }
    const auto runs = run_difficulty_parallel(exe, options, wanted, cmd.jobs);
    // Counts faults of the measurement, not lost levels: a failure panel or a time out is a normal
    // result. The rfind calls with position 0 test how the outcome begins.
    int broken = 0;
    for (const DifficultyRun& r : runs)
        if (!r.completed && (r.outcome.rfind("the run", 0) == 0 || r.outcome.rfind("could not", 0) == 0)) {
            spdlog::error("difficulty: level {} {} seed {}: {}", r.level, driver_name(r.driver), r.seed, r.outcome);
            ++broken;
        }
    const auto rows = summarise_difficulty(runs);
    if (cmd.json)
        out << difficulty_json(rows) << "\n";
    else
        out << difficulty_markdown(rows);
    for (const std::string& file : cmd.write) {
        std::string text;
        // The old text must be read in full before the file is opened for writing, which empties
        // it. A file that does not exist gives empty text and is created with just the section.
        if (std::ifstream in{file}) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const bool html = std::filesystem::path(file).extension() == ".html";
        std::ofstream o(file, std::ios::trunc);
        o << with_difficulty_section(text, html ? difficulty_html(rows) : difficulty_markdown(rows));
        if (!o) {
            spdlog::error("difficulty: cannot write {}", file);
            ++broken;
        }
    }
    return broken ? 1 : 0;
}

std::vector<double> autopilot_seconds(const AppOptions& options, int jobs) {
    std::vector<DifficultyRun> wanted;
    for (int level = 1; level <= k_level_count; ++level) {
        DifficultyRun w;
        w.level = level;
        w.driver = DriverKind::expert;
        // One fixed seed is enough: the expert's driver function does not use it, though the child
        // still seeds its game with it.
        w.seed = 1;
        wanted.push_back(w);
    }
    // Slots start at -1 and are filled by completed runs; level 1 goes to index 0. If the
    // program's own path cannot be read, the list is returned as it stands here.
    std::vector<double> out(k_level_count, -1.0);
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return out;
    for (const DifficultyRun& r : run_difficulty_parallel(exe, options, wanted, jobs))
        if (r.completed) out[static_cast<size_t>(r.level - 1)] = r.seconds;
    return out;
}

}  // namespace app
