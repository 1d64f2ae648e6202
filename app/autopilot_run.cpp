// A whole level driven by the autopilot, headless, and the summary of how the run went.
#include "app/autopilot_run.h"

#include <cstdio>
#include <vector>

#include <spdlog/spdlog.h>

#include "app/driving_hooks.h"
#include "app/game_app.h"
#include "app/watched_objects.h"
#include "engine/core/engine.h"
#include "engine/fx/unwatched.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_system.h"
#include "game/state/prefs.h"

namespace app {

namespace {

// Plays one level from scene load to its end by stepping the game frame by frame and asking after
// each step which UI objects are up. The object paths come from the "autopilot" section of the
// game configuration, and a DrivingDriver steers the car meanwhile. The loop ends on the complete
// object, a fail object, the game-time limit or the frame cap, whichever comes first. Stored
// values and the health slider are then read into an AutopilotReport, which describe turns into
// text.
constexpr long kSlowFrameFactor = 4;  // frames allowed per frame of game time at normal speed

// Paths of the objects that mark the stages of a run. An entry missing from the configuration
// stays empty, and with no fail_objects the run can end only by completion or by a limit.
struct RunConfig {
    std::string ready_object;
    std::string complete_object;
    std::vector<std::string> fail_objects;
    std::string health_slider;
    std::string checkpoint_sign;
};

// A missing key or a value of another type gives an empty string. The type is tested first because
// get<std::string> throws on a mismatch.
std::string string_at(const nlohmann::json& j, const char* key) {
    return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

RunConfig read_config(const nlohmann::json& game_config) {
    RunConfig c;
    if (!game_config.contains("autopilot") || !game_config["autopilot"].is_object()) {
        spdlog::warn("autopilot: no \"autopilot\" section in the game configuration; the run only times out");
        return c;
    }
    const auto& a = game_config["autopilot"];
    c.ready_object = string_at(a, "ready_object");
    c.complete_object = string_at(a, "complete_object");
    c.health_slider = string_at(a, "health_slider");
    c.checkpoint_sign = string_at(a, "checkpoint_sign");
    // Entries that are not strings are skipped. The order is kept, and it decides which name is
    // reported when two fail objects are up in the same frame.
    if (a.contains("fail_objects") && a["fail_objects"].is_array())
        for (const auto& f : a["fail_objects"])
            if (f.is_string()) c.fail_objects.push_back(f.get<std::string>());
    return c;
}

// The last part of a path: "/UI/LevelFailPanel" -> "LevelFailPanel".
std::string leaf(const std::string& path) {
    // A path without a slash is returned whole; one that ends in a slash gives an empty name.
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

AutopilotReport run_autopilot(GameApp& game, int level_number, double max_game_seconds,
                              std::function<pkg::vehicle::VehicleInput(pkg::vehicle::Autopilot&, float)> pilot_driver) {
    AutopilotReport report;
    report.level_number = level_number;
    engine::Engine& e = game.engine();
    const RunConfig cfg = read_config(game.config());

    game::prefs().set_int("CurrentLevel", level_number - 1);
    // Read before the scene starts, so whatever the level pays shows up as the difference from
    // coins_after.
    report.coins_before = game::prefs().get_int("TotalCash", 0);

    DrivingDriver driver(game);
    driver.set_ready_object(cfg.ready_object);
    driver.set_autopilot(true);
    if (pilot_driver) driver.set_pilot_driver(std::move(pilot_driver));
    // Headless, nobody sees the UI and the autopilot drives through the car, not the panels.
    // Nor the effects: particles keep their count and ages, not their motion; trails record nothing.
    static engine::fx::Unwatched unwatched;
    // The service is handed over by address, so the object is static and outlives this call.
    if (e.headless()) {
        game.ui().set_unseen(true);
        e.set_service(&unwatched);
    }

    if (!game.start_scene("GamePlay")) {
        report.failed = true;
        report.reason = "the scene \"GamePlay\" did not load";
        return report;
    }
    // Taken after the load, so game time spent before this point does not count towards the limit.
    const double start = e.time().time;
    // Slow motion or a frozen clock stretches game time; the frame cap ends the run all the same.
    const long max_frames = static_cast<long>(max_game_seconds / engine::Time::k_headless_frame) * kSlowFrameFactor + 600;
    bool sign_was_up = false;
    Watched watched(e);
    auto is_up = [&](engine::Engine&, const std::string& path) { return watched.is_up(path); };
    for (long frame = 0; frame < max_frames && e.time().time - start < max_game_seconds; ++frame) {
        game.frame();
        // The negative start value doubles as "not seen yet", so just the first appearance is
        // timed.
        if (report.intro_seconds < 0.0 && is_up(e, cfg.ready_object)) report.intro_seconds = e.time().time - start;
        const bool sign_up = is_up(e, cfg.checkpoint_sign);
        // Counts rising edges, not frames: down, up, up, down, up adds 0, 1, 0, 0, 1, which is two
        // checkpoints.
        report.checkpoints += sign_up && !sign_was_up;
        sign_was_up = sign_up;
        // Tested before the fail objects, so a frame that shows both counts as finished.
        if (is_up(e, cfg.complete_object)) {
            report.finished = true;
            break;
        }
        // The break below leaves just the inner loop; this flag carries the decision to the frame
        // loop.
        bool failed = false;
        for (const std::string& f : cfg.fail_objects)
            if (is_up(e, f)) {
                report.failed = true;
                report.reason = leaf(f);
                failed = true;
                break;
            }
        if (failed) break;
    }
    // Neither flag set means that the game-time limit or the frame cap ended the loop; both are
    // reported alike.
    if (!report.finished && !report.failed && report.reason.empty()) report.reason = "time out";
    report.seconds = e.time().time - start;
    report.coins_after = game::prefs().get_int("TotalCash", 0);
    report.unlock_level_after = game::prefs().get_int("UnlockLevel", 0);
    if (engine::Object* o = watched.find(cfg.health_slider))
        if (auto* slider = o->get_component<engine::ui::Slider>()) report.health = slider->value();
    return report;
}

std::string describe(const AutopilotReport& r) {
    const char* what = r.finished ? "level complete" : r.failed ? "level failed" : "not finished";
    std::string out = "level " + std::to_string(r.level_number) + ": " + what;
    if (!r.finished) out += " (" + r.reason + ")";
    // Numbers alone pass through this buffer. The reason is appended as a std::string, so its
    // length does not matter here.
    char buf[160];
    std::snprintf(buf, sizeof buf, " after %.1f s of game time\n", r.seconds);
    out += buf;
    if (r.intro_seconds >= 0.0) {
        std::snprintf(buf, sizeof buf, "  intro and count-down: %.1f s, then driving %.1f s\n", r.intro_seconds,
                      r.seconds - r.intro_seconds);
        out += buf;
    } else {
        out += "  the HUD never came up (intro or count-down still running)\n";
    }
    out += "  checkpoints passed: " + std::to_string(r.checkpoints) + "\n";
    // The difference is taken in long long because two ints can lie further apart than an int
    // holds. The plus flag prints the sign either way: 1200 and 1450 give "(+250)".
    std::snprintf(buf, sizeof buf, "  coins: %d -> %d (%+lld)\n", r.coins_before, r.coins_after,
                  static_cast<long long>(r.coins_after) - r.coins_before);
    out += buf;
    std::snprintf(buf, sizeof buf, "  damage: %.0f (health %.0f of 100)\n", 100.0 - r.health, static_cast<double>(r.health));
    out += buf;
    out += "  \"UnlockLevel\" afterwards: " + std::to_string(r.unlock_level_after);
    return out;
}

}  // namespace app
