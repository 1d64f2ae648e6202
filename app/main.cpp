// hazardrun: play in a window, run headless, run scenarios, or edit stored keys.
#include <algorithm>
#include <charconv>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <string>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>

#include "app/autopilot_run.h"
#include "app/difficulty.h"
#include "app/driving_hooks.h"
#include "app/gallery.h"
#include "app/game_app.h"
#include "app/levels_report.h"
#include "app/prefs_tool.h"
#include "app/window_loop.h"
#include "app/scenario/service_steps.h"
#include "app/scenario/scenario_runner.h"
#include "app/services_cli.h"
#include "engine/input/driving_controls.h"
#include "engine/store/data_dir.h"
#include "game/state/prefs.h"

#ifndef HR_VERSION
#define HR_VERSION "unknown"  // set by the build (the project's version in CMakeLists.txt)
#endif

namespace {

// A subcommand: its options are declared on the command line, and `run` plays it once it was given,
// with the options every run shares. Each lives in one function below.
struct Subcommand {
    // Points into the parser that add_subcommand was called on, which owns it, so this struct must
    // not outlive that parser. After parsing it converts to true if the subcommand was given.
    CLI::App* command = nullptr;
    // Takes the options by value, so a subcommand can force its own settings, such as headless or
    // quiet, without changing the caller's copy.
    std::function<int(app::AppOptions options)> run;
};

// The option values live behind shared pointers because parsing happens after this function has
// returned. CLI11 keeps references to the pointed-to values and writes them during the parse; the
// returned closure holds copies of the pointers, which keep those values alive. Plain locals
// captured by reference would dangle. The other add_ functions follow the same pattern.
Subcommand add_prefs_command(CLI::App& cli) {
    auto* prefs = cli.add_subcommand("prefs", "Read or change stored keys: list | get KEY | set KEY TYPE VALUE | "
                                              "erase KEY | reset");
    auto action = std::make_shared<std::string>();
    auto args = std::make_shared<std::vector<std::string>>();
    auto force = std::make_shared<bool>(false);
    prefs->add_option("action", *action, "list, get, set, erase or reset")->required();
    prefs->add_option("args", *args, "KEY, or KEY int|float|string VALUE");
    prefs->add_flag("--force", *force, "set: store a key the game does not use (a known key keeps its type)");
    return {prefs, [action, args, force](app::AppOptions options) {
                // These override whatever the shared options said: even with --verbose on the line
                // the tool runs headless and quiet, so its output is not mixed with the game's.
                options.headless = true;
                options.quiet = true;
                options.write_log = false;  // a tool run leaves the game's log alone
                app::GameApp game(options);
                return app::run_prefs_tool(game.store(), *action, *args, *force);
            }};
}

// Starts no game of its own here: the closure works out the content folder, gathers the driving
// times if wanted, and hands both to the report, whose exit status becomes the program's.
Subcommand add_levels_command(CLI::App& cli) {
    auto* levels = cli.add_subcommand("levels", "List the thirty levels: theme, course shape, length, height range, "
                                                "the autopilot's driving time and how many of each component class "
                                                "each holds (prefabs resolved)");
    auto json = std::make_shared<bool>(false);
    auto no_drive = std::make_shared<bool>(false);
    levels->add_flag("--json", *json,
                     "As JSON: an array of {level (1-based), theme, shape, length, height_range, "
                     "autopilot_seconds, components}");
    levels->add_flag("--no-drive", *no_drive,
                     "Read the files only: leave out the autopilot's driving time (null), which takes one "
                     "headless run of each level");
    return {levels, [json, no_drive](app::AppOptions options) {
                const auto content =
                    options.content_dir.empty() ? app::GameApp::default_content_dir() : options.content_dir;
                // Stays empty with --no-drive. The report prints null for a level that has no
                // entry here, so skipping the runs needs no separate flag.
                std::vector<double> seconds;
                if (!*no_drive) seconds = app::autopilot_seconds(options);
                return app::run_levels_report(content, *json, std::cout, seconds);
            }};
}

Subcommand add_difficulty_command(CLI::App& cli) {
    auto* difficulty = cli.add_subcommand(
        "difficulty", "Simulated drivers (throttle, novice, expert) play every level from a fresh store, in parallel "
                      "processes, seeded: completion and median driving time per level and driver");
    // One shared struct holds every option of this subcommand, so a new option needs only a field
    // there and a line here. Options not given keep the struct's own defaults.
    auto cmd = std::make_shared<app::DifficultyCommand>();
    difficulty->add_flag("--json", cmd->json,
                         "As JSON: an array of {level, driver, runs, completed, median_seconds}");
    difficulty->add_option("--runs", cmd->runs, "Runs per level and driver (default 8)")->check(CLI::Range(1, 1000));
    difficulty->add_option("--level", cmd->level, "Only this level (1-30)")->check(CLI::Range(1, 30));
    difficulty->add_option("--jobs", cmd->jobs, "Runs at a time (default: half the cores)")->check(CLI::Range(1, 256));
    difficulty->add_option("--drivers", cmd->drivers, "Which drivers (default: throttle novice expert)");
    difficulty->add_option("--write", cmd->write,
                           "Put the table into this file's difficulty section (Markdown, or HTML for .html)");
    // Takes exactly three values, and the empty group name keeps the option out of the help text
    // while it still parses.
    difficulty->add_option("--one", cmd->one, "LEVEL DRIVER SEED: one run in this process, as a JSON line")
        ->expected(3)
        ->group("");
    return {difficulty, [cmd](app::AppOptions options) {
                options.quiet = true;
                return app::run_difficulty_command(*cmd, options, std::cout);
            }};
}

Subcommand add_analytics_command(CLI::App& cli) {
    auto* analytics = cli.add_subcommand("analytics", "What the local analytics queue says: report [--json|--csv] "
                                                      "(per level: starts, completions, failures, tries, rate) | "
                                                      "tail [N] | schema (the ClickHouse table, a statement a line)");
    auto args = std::make_shared<std::vector<std::string>>();
    auto json = std::make_shared<bool>(false);
    auto csv = std::make_shared<bool>(false);
    analytics->add_option("args", *args, "report [--json | --csv], tail [N], or schema");
    analytics->add_flag("--json", *json, "report: as JSON");
    analytics->add_flag("--csv", *csv, "report: as comma-separated values, a header line first");
    return {analytics, [args, json, csv](app::AppOptions options) {
                // The parser takes --json and --csv out of the positional words, while the command
                // expects them among its words, so they are put back at the end. With "report
                // --json" the args hold just "report", and the command receives "report",
                // "--json".
                std::vector<std::string> words = *args;
                if (*json) words.push_back("--json");
                if (*csv) words.push_back("--csv");
                // Only the data folder is used from the shared options; no game is constructed for
                // this subcommand.
                return app::run_analytics_command(words, engine::resolve_data_dir(options.data_dir, false));
            }};
}

Subcommand add_gallery_command(CLI::App& cli) {
    auto* gallery = cli.add_subcommand("gallery", "Render every level at fixed moments into DIR, with a contact "
                                                  "sheet (contact_sheet.jpg and index.html)");
    auto dir = std::make_shared<std::string>();
    gallery->add_option("dir", *dir, "Folder for the pictures and index.html")->required();
    return {gallery, [dir](app::AppOptions options) {
                // Pictures are rendered without a window, and the in-memory store is requested
                // even when --data-dir was given, so the gallery run does not depend on the
                // player's saved progress.
                options.headless = true;
                options.in_memory_store = true;
                app::GameApp game(options);
                return app::run_gallery(*dir, game);
            }};
}

// Frame and second counts: 0 or more, and no more than a run can count (about 46 hours of frames).
const CLI::Validator k_non_negative(
    [](std::string& s) -> std::string {
        double v = 0;
        try {
            size_t used = 0;
            // stod stops at the first character it cannot use, so the count of used characters
            // tells "12" from "12abc": the latter parses as 12 with 2 of 5 characters used and is
            // refused. Text with no number at all, or one too large for a double such as 1e999,
            // throws and gets the same message.
            v = std::stod(s, &used);
            if (used != s.size()) return "expected a number, found \"" + s + "\"";
        } catch (const std::exception&) {
            return "expected a number, found \"" + s + "\"";
        }
        // stod also accepts "nan" and "inf". Comparisons with NaN are false, so the range tests
        // alone would let it through; isfinite catches it. Since negatives are refused here, -1
        // stays free to mean "not given" in run().
        if (!std::isfinite(v) || v < 0 || v > 1e7) return "must be from 0 to 10000000, found " + s;
        return {};
    },
    "NUMBER 0..1e7");

// A scene given by number must fit the build index's type; larger numbers name no scene.
bool scene_number_fits(const std::string& scene) {
    // Anything that is not purely digits is treated as a scene name and passes; whether such a
    // scene exists is decided later by the game. A minus sign is not a digit, so "-1" counts as a
    // name too.
    if (scene.empty() || scene.find_first_not_of("0123456789") != std::string::npos) return true;
    int index = 0;
    // Here the text is all digits, so the only way to fail is overflow: 2147483647 fits a 32-bit
    // int, while 99999999999 gives an out-of-range error and the scene is refused.
    const auto [end, ec] = std::from_chars(scene.data(), scene.data() + scene.size(), index);
    return ec == std::errc() && end == scene.data() + scene.size();
}

// A usage error as GNU tools report it: one line on stderr, status 2.
int usage_error(const std::string& message) {
    std::string line = message;
    // Parser messages may span several lines. Each break becomes a space and trailing spaces are
    // dropped, so "a\nb\n" is printed as "a b" followed by the hint.
    std::replace(line.begin(), line.end(), '\n', ' ');
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::cerr << "hazardrun: " << line << " (hazardrun --help lists the options)\n";
    return 2;
}

// A window needs a display; without one SDL would open an invisible offscreen window and the game
// would run unseen. SDL_VIDEODRIVER set by hand (kmsdrm, offscreen on purpose) is the player's call.
bool display_available() {
    // A variable that is set but empty counts as unset, so DISPLAY="" does not pass for a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

// Declares all options, parses once, copies the results into AppOptions, then picks one mode and
// returns its exit status. The order decides which wins: a subcommand, then a scenario, then the
// headless autopilot, then the window, and last a plain headless run of frames. An option that
// belongs to a later mode has no effect once an earlier one has been chosen.
int run(int argc, char** argv) {
    CLI::App cli{"Hazard Run: drive an obstacle course of falling rocks, fire and stunts.\n"
                 "With no options the game opens in a window at the start screen; with --level it opens\n"
                 "straight into that level, in the window or headless.",
                 "hazardrun"};
    cli.set_help_all_flag("--help-all", "Help for every subcommand");
    cli.set_version_flag("--version", std::string("hazardrun ") + HR_VERSION, "Print the version and exit");
    // Options of the whole program work after a subcommand too: `hazardrun prefs list --data-dir d`.
    cli.fallthrough();

    // The parser holds references to these locals and fills them in cli.parse, so they must stay
    // in scope until then and hold their defaults before it.
    bool headless = false, autopilot = false, fresh = false, stats = false, quiet = false, verbose = false;
    // A value of -1 in frames or seconds means the option was not given. Zero is a real request,
    // which is why later tests distinguish below zero from zero.
    int level = 1, frames = -1;
    double seconds = -1;
    uint64_t seed = 0x5eed;
    std::string scene, scenario, data_dir, content_dir, screenshot, touch_pads = "auto";
    double screenshot_at = 2.0;
    bool fullscreen = false;
    cli.add_flag("--headless", headless,
                 "Run without a window at a fixed 1/60 s frame step, then print where the game ended up "
                 "(20 s of frames unless --frames or --seconds says otherwise)");
    cli.add_flag("--autopilot", autopilot,
                 "The car drives itself along the course from GO (level 1 unless --level). In a window you "
                 "watch it and may still use the menus; with --headless the run ends at the finish or a "
                 "failure, prints what happened and exits 0 only if the level was completed");
    // The option itself is kept because the value cannot tell an explicit "--level 1" from the
    // default 1; its count can.
    auto* level_option =
        cli.add_option("--level", level,
                       "Open straight into level N, counted from 1 (1 is the first level, 30 the last), in the "
                       "window or headless; skips the start screen and the menus")
            ->check(CLI::Range(1, 30));
    cli.add_option("--frames", frames, "Headless: stop after this many frames")->check(k_non_negative);
    cli.add_option("--seconds", seconds,
                   "Stop after this many seconds: of frames headless (the autopilot's time limit with "
                   "--autopilot, default 600), of real time in a window")
        ->check(k_non_negative);
    cli.add_option("--scene", scene,
                   "Start in this scene instead of the start screen: a name (Start, MainMenu, Loading, GamePlay) "
                   "or a build index from 0");
    cli.add_option("--scenario", scenario,
                   "Run a scenario file headless on an empty in-memory store (unless --data-dir); exit 0 when "
                   "every step passed, 1 when an expectation failed, 2 for a malformed file");
    cli.add_option("--data-dir", data_dir, "Keep stored keys (progress, coins, settings) and the log in this folder");
    cli.add_flag("--fresh", fresh, "Use a new, empty data folder for this run: no progress, default settings");
    cli.add_option("--seed", seed, "Seed of the random generator, for reproducible runs");
    cli.add_flag("--stats", stats, "Print frame-time percentiles at exit (and draw calls and triangles in a window)");
    cli.add_option("--content", content_dir, "Content folder (default: the game's own)");
    cli.add_flag("--quiet", quiet, "Only warnings and errors on the console");
    cli.add_flag("--verbose", verbose, "Debug lines on the console too (the log file always has them)");
    cli.add_option("--screenshot", screenshot,
                   "Window: save a PNG of the screen to this file after --at seconds of real time, then quit "
                   "(unless --seconds keeps the window open longer)");
    cli.add_option("--at", screenshot_at, "With --screenshot: seconds of real time after start (default 2)")
        ->check(k_non_negative);
    cli.add_flag("--fullscreen", fullscreen, "Window: start in full screen (F11 toggles, F3 shows frame figures)");
    cli.add_option("--touch-pads", touch_pads,
                   "Window: when the on-screen driving pads show: auto (while you use touch or the mouse, hidden "
                   "once you drive with keys or a gamepad), on, or off")
        ->check(CLI::IsMember({"auto", "on", "off"}));

    // Filled by the parse like the locals above, then copied field by field into the AppOptions
    // below.
    app::ServiceOptions services;
    app::add_service_options(cli, services);

    // Subcommands must be registered before the parse. This vector also keeps their closures, and
    // through them the parsed values, alive until one is run.
    std::vector<Subcommand> subcommands;
    subcommands.push_back(add_prefs_command(cli));
    subcommands.push_back(add_levels_command(cli));
    subcommands.push_back(add_difficulty_command(cli));
    subcommands.push_back(add_analytics_command(cli));
    subcommands.push_back(add_gallery_command(cli));

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports help and version requests as exceptions too, with exit code 0; cli.exit
        // prints their text. Real errors carry other codes, which are replaced by the single
        // status 2 of usage_error.
        if (e.get_exit_code() == 0) return cli.exit(e);  // --help, --help-all, --version
        return usage_error(e.what());
    }
    if (quiet && verbose) return usage_error("--quiet and --verbose exclude each other");

    app::AppOptions options;
    // A scenario implies headless, so it also skips the display check and the window branch below.
    options.headless = headless || !scenario.empty();
    options.fresh = fresh;
    options.seed = seed;
    options.quiet = quiet;
    options.verbose = verbose;
    // An empty string means the option was not given, so the default in AppOptions is kept.
    if (!data_dir.empty()) options.data_dir = data_dir;
    if (!content_dir.empty()) options.content_dir = content_dir;
    options.ad_inventory = services.ad_inventory;
    options.remote_settings_source = services.remote_settings;
    options.beacon_config = services.beacon_config;
    options.analytics_url = services.analytics_url;
    options.analytics_format = services.analytics_format;
    options.analytics_table = services.analytics_table;
    if (!scenario.empty() && data_dir.empty()) options.in_memory_store = true;

    // Comes before the scene and display checks, so a subcommand such as "prefs list" works on a
    // machine without a display. The first one in registration order that was given decides the
    // exit status.
    for (const Subcommand& s : subcommands)
        if (*s.command) return s.run(options);

    if (!scene_number_fits(scene)) {
        std::cerr << "hazardrun: no scene \"" << scene << "\" in the build list\n";
        return 2;
    }
    // Checked before the game is constructed, so a run that cannot open a window ends before any
    // of the game has started. The status is 1, not the 2 used for usage errors.
    if (!options.headless && !display_available()) {
        std::cerr << "hazardrun: no display to open the game's window on (DISPLAY and WAYLAND_DISPLAY are "
                     "unset); --headless runs the game without one\n";
        return 1;
    }

    app::GameApp game(options);
    if (!scenario.empty()) {
        // The driving hooks and service steps have to be installed before run_file, so that a
        // scenario can use what they add to the runner.
        app::ScenarioRunner runner(game);
        app::install_driving_hooks(game, runner);
        app::install_service_steps(game, runner);
        const int status = runner.run_file(scenario);
        if (stats) std::cout << game.stats().summary() << "\n";
        return status;
    }

    if (autopilot && options.headless) {
        // Zero seconds is treated like no value: both fall back to the 600 second limit. The level
        // is passed counted from 1, unlike the stored key below, and without --level its default
        // of 1 is driven.
        const auto report = app::run_autopilot(game, level, seconds > 0 ? seconds : 600.0);
        std::cout << app::describe(report) << "\n";
        if (stats) std::cout << game.stats().summary() << "\n";
        return report.finished ? 0 : 1;
    }

    // --level (and --autopilot, which drives a level) opens the gameplay scene on that level, fresh:
    // not a checkpoint resume left in the store by an earlier session.
    const bool open_level = level_option->count() > 0 || autopilot;
    // The stored level counts from 0, so --level 1 writes 0 and --level 30 writes 29. Both keys
    // must be written before either branch below opens the scene. With --scene they are still
    // written, although that option picks the scene.
    if (open_level) {
        game::prefs().set_int("CurrentLevel", level - 1);
        game::prefs().set_int("ReSpawn", 0);
    }
    // An explicit --scene wins, then the level's gameplay scene, then "0", the first entry of the
    // build list given as text.
    const std::string first_scene = !scene.empty() ? scene : open_level ? "GamePlay" : "0";

    if (!options.headless) {
        // Drives whichever car is active once the HUD is up (GO), for as long as the window is open.
        std::unique_ptr<app::DrivingDriver> driver;
        // Declared outside the block so that the driver lives until run_windowed has returned.
        // Being declared after the game, it is also destroyed before the game it refers to.
        if (autopilot) {
            driver = std::make_unique<app::DrivingDriver>(game);
            const auto& cfg = game.config();
            // The contains test has to come first: indexing a const JSON object with an absent key
            // is undefined behaviour. An absent or empty ready_object leaves the driver's own
            // default in place, while a value that is not a string throws and ends the program
            // through main's handler.
            if (cfg.contains("autopilot") && cfg["autopilot"].is_object() &&
                cfg["autopilot"].value("ready_object", std::string()) != "")
                driver->set_ready_object(cfg["autopilot"]["ready_object"].get<std::string>());
            driver->set_autopilot(true);
        }
        game.driving_controls().set_pad_visibility(
            engine::input::pad_visibility_from_name(touch_pads).value_or(engine::input::PadVisibility::automatic));
        if (!game.has_scene(first_scene)) return 2;
        app::WindowOptions window;
        window.first_scene = first_scene;
        window.fullscreen = fullscreen;
        window.screenshot = screenshot;
        window.screenshot_at = screenshot_at;
        window.print_stats = stats;
        // Zero or an absent --seconds leaves quit_after at its default instead of asking for an
        // immediate quit.
        if (seconds > 0) window.quit_after = seconds;
        const int status = app::run_windowed(game, window);
        if (stats) std::cout << game.stats().summary() << "\n";
        return status;
    }

    if (!game.start_scene(first_scene)) return 2;
    // The default of 20 seconds, or 1200 frames at 1/60 s, applies only when neither limit was
    // given. If both were, --frames wins. "--frames 0" runs no frames but still prints the summary
    // of the freshly started scene.
    if (frames < 0 && seconds < 0) seconds = 20;
    if (frames >= 0)
        game.run_frames(frames);
    else
        game.run_seconds(seconds);
    std::cout << "ran " << game.engine().time().frame_count << " frames (" << game.engine().time().time
              << " s of game time); scene now \"" << game.engine().active_scene_name() << "\" (build index "
              << game.engine().active_scene_index() << "), " << game.engine().object_count() << " objects, "
              << game.engine().scene_load_count() << " scene loads\n";
    if (stats) std::cout << game.stats().summary() << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    app::startup_mark("main");  // starts the start-up timeline's clock
    // Past a file-size limit a write fails (and the store keeps the value for later) instead of the
    // process being killed.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        // Whatever slipped past the checks above still ends with a message and a failure status.
        std::cerr << "hazardrun: " << e.what() << "\n";
        return 2;
    }
}
