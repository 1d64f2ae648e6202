// Runs a scenario file headless at the fixed frame step: steps that set stored keys, load
// scenes, run frames, press buttons, drive, check expectations and dump the state. Steps and
// conditions are looked up in tables (app/scenario/registry.h) that modules extend with their own.
// The format is documented in docs/scenarios.md.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game_app.h"
#include "app/scenario/registry.h"

namespace app {

class ScenarioRunner {
public:
    using Json = nlohmann::json;

    explicit ScenarioRunner(GameApp& game);
    ~ScenarioRunner();
    ScenarioRunner(const ScenarioRunner&) = delete;
    ScenarioRunner& operator=(const ScenarioRunner&) = delete;

    // Exit status: 0 all expectations held, 1 one failed, 2 the scenario file itself is wrong.
    int run_file(const std::filesystem::path& file);
    int run(const Json& scenario, const std::string& name);

    // The game's state as the dump step prints it; also used by --dump at exit.
    Json state_dump();

    // Driving hooks, filled by the driving module: scripted input and the autopilot.
    std::function<void(const Json& actions)> set_driving_input;
    std::function<void(bool on)> set_autopilot;

    // The steps and conditions this runner knows; add a module's own before running.
    ScenarioRegistry& registry() { return registry_; }
    // Called before every frame a scenario runs, for services that run beside the game's frame.
    void add_frame_hook(std::function<void()> hook) { frame_hooks_.push_back(std::move(hook)); }

    // ---- for step and condition handlers ----
    GameApp& game() { return game_; }
    engine::Engine& engine() { return game_.engine(); }
    // The folder that files named by a scenario are relative to.
    const std::filesystem::path& base_dir() const { return base_dir_; }

    // Frames run through these keep the runner's records up to date (log, journals, scene changes).
    void run_frames(int frames);
    void run_seconds(double seconds);
    // Runs frames until the condition holds; fails after `timeout` seconds of frames.
    void run_until(const Json& condition, double timeout, const std::string& label);
    bool check(const Json& condition, std::string& why);

    // An object named as docs/scenarios.md says ("/Path", "Name", {"tag"}, {"name"}, {"type"}).
    engine::Object* pick(const Json& target, bool required = true);
    // The first live component of `type` (any when empty) that has `method` (any when empty).
    engine::Component* pick_component(engine::Object& o, const std::string& type, const std::string& method = {});
    // The first component of C++ type T on the object picked by `target`, or a failed step.
    template <class T>
    T& pick_typed(const Json& target, const char* type_name) {
        engine::Object* o = pick(target);
        for (const auto& c : o->components())
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->is_destroyed()) return *t;
        fail_step("object " + o->path() + " has no " + type_name);
    }
    // Field-reading context for values that name objects (method arguments, set_field).
    engine::FieldContext field_context(engine::Object& self);

    // Parses the file of {"file": "path relative to the scenario"}; `label` names it in messages.
    Json read_named_file(const Json& named, std::string& label) const;
    // The build index of a scene file loaded by a scenario (added to the build list on first use).
    int fixture_scene_index(const std::filesystem::path& file, const std::string& scene_name,
                            engine::SceneEntry entry);

    void collect_log();
    const std::vector<std::string>& log_since_start() const { return log_since_start_; }
    const std::vector<engine::JournalEntry>& journal_since_start() const { return journal_since_start_; }
    // Whether a scene was built since the last frame began (a frame's own load, or a load step).
    bool scene_changed() const;
    // Values saved by "keep" steps, for "kept" in later comparisons.
    std::map<std::string, Json>& kept() { return kept_; }

private:
    void step(const Json& s);
    bool compare(const Json& found, const Json& expected, std::string& why, bool angles);
    Json resolve_kept(const Json& v) const;

    GameApp& game_;
    ScenarioRegistry registry_;
    std::filesystem::path base_dir_;
    std::map<std::string, int> fixture_scenes_;  // scene files loaded by path: their build index
    std::map<std::string, Json> kept_;
    std::vector<std::function<void()>> frame_hooks_;
    uint64_t loads_at_frame_start_ = 0;
    std::vector<std::string> log_since_start_;
    std::vector<std::string> log_since_dump_;
    std::vector<engine::JournalEntry> journal_since_start_;
    std::vector<engine::JournalEntry> journal_since_dump_;
};

}  // namespace app
