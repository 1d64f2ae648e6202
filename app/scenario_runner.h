// Runs a scenario file headless at the fixed frame step: steps that set stored keys, load
// scenes, run frames, press buttons, drive, check expectations and dump the state.
// The format is documented in docs/scenarios.md.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "app/game_app.h"

namespace app {

class ScenarioRunner {
public:
    using Json = nlohmann::json;

    explicit ScenarioRunner(GameApp& game);

    // Exit status: 0 all expectations held, 1 one failed, 2 the scenario file itself is wrong.
    int run_file(const std::filesystem::path& file);
    int run(const Json& scenario, const std::string& name);

    // The game's state as the dump step prints it; also used by --dump at exit.
    Json state_dump();

    // Driving hooks, filled by the driving module: scripted input and the autopilot.
    std::function<void(const Json& actions)> set_driving_input;
    std::function<void(bool on)> set_autopilot;

private:
    struct StepError {
        std::string message;
    };
    void step(const Json& s);
    bool check(const Json& condition, std::string& why);
    Json subject_value(const Json& condition, std::string& what, bool& has_subject);
    bool compare(const Json& found, const Json& expected, std::string& why);
    engine::Object* pick(const Json& target, bool required = true);
    engine::Component* pick_component(engine::Object& o, const std::string& type, const std::string& method = {});
    Json read_fixture(const Json& spec, std::string& label);
    void load_scene_file(const Json& spec);
    void spawn(const Json& s);
    void run_until(const Json& condition, double timeout, const std::string& label);

    GameApp& game_;
    std::filesystem::path base_dir_;
    std::map<std::string, int> fixture_scenes_;  // scene files loaded by path: their build index
    std::vector<std::string> log_since_start_;
    std::vector<std::string> log_since_dump_;
    std::vector<engine::JournalEntry> journal_since_start_;
    std::vector<engine::JournalEntry> journal_since_dump_;
    void collect_log();
};

}  // namespace app
