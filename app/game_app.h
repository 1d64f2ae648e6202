// Wires the engine, the settings store, content and the game's modules into one running game.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/frame_stats.h"
#include "engine/core/engine.h"
#include "engine/io/content_loader.h"
#include "engine/store/settings_store.h"
#include "game/outside/outside_services.h"  // the services' classes, declared

namespace engine::physics {
class PhysicsSystem;
}
namespace engine::input {
class InputSource;
class InputSystem;
class ScriptedInput;
class DrivingControls;
}  // namespace engine::input
namespace engine::ui {
class UiSystem;
}
namespace engine::audio {
class ClipLibrary;
class Mixer;
class AudioDevice;
class BackgroundAudioDevice;
}  // namespace engine::audio
namespace engine::device {
class DeviceServices;
}

namespace app {

class ServiceHost;

// The start-up timeline: a debug line per phase with the milliseconds since main() began, so the
// log shows where the wait before the first frame goes. The clock starts at the first call.
void startup_mark(std::string_view phase);

struct AppOptions {
    bool headless = true;
    std::optional<std::filesystem::path> data_dir;
    bool fresh = false;
    bool in_memory_store = false;  // scenarios: nothing touches the disk
    uint64_t seed = 0x5eed;
    std::filesystem::path content_dir;
    bool quiet = false;
    bool verbose = false;    // debug lines on the console too
    bool write_log = true;   // hazardrun.log in the data folder (the previous start's kept as .log.1)

    // Outside services. Nothing leaves the machine unless a URL is given.
    std::filesystem::path ad_inventory;   // empty: config/ad_networks.json of the content folder
    std::string remote_settings_source;   // http(s) URL or file; empty: the shipped defaults only
    std::string analytics_url;            // collector; empty: events stay in the local queue
    std::string analytics_format = "json";  // "json" or "clickhouse"
    std::string analytics_table;          // ClickHouse [db.]table; empty: the default
    std::string beacon_config;            // Beacon remote configuration source; empty: no server

    // A quiet headless run on an in-memory store, as tests and benchmarks play the game.
    static AppOptions headless_run(std::filesystem::path content) {
        AppOptions o;
        o.headless = true;
        o.in_memory_store = true;
        o.quiet = true;
        o.content_dir = std::move(content);
        return o;
    }
};

class GameApp {
public:
    explicit GameApp(AppOptions options);
    ~GameApp();
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    engine::Engine& engine() { return *engine_; }
    engine::SettingsStore& store() { return *store_; }
    engine::io::ContentLoader& loader() { return *loader_; }
    const nlohmann::json& config() const { return config_; }
    const std::filesystem::path& data_dir() const { return data_dir_; }
    FrameStats& stats() { return stats_; }

    // The engine services the app owns (also reachable as engine().service<T>()).
    engine::physics::PhysicsSystem& physics() { return *physics_; }
    engine::ui::UiSystem& ui() { return *ui_; }
    engine::input::DrivingControls& driving_controls() { return *driving_; }
    engine::input::InputSource& input() { return *input_; }
    // Devices through SDL when there is a window; null headless.
    engine::input::InputSystem* input_system() { return input_system_.get(); }
    // The scripted input of headless runs (scenarios, autopilot); null with a window.
    engine::input::ScriptedInput* scripted_input() { return scripted_input_.get(); }
    engine::audio::Mixer& mixer() { return *mixer_; }
    engine::device::DeviceServices& device() { return *device_; }
    // The ad networks, remote settings, Beacon and analytics of this process (one set, made by
    // app::ServiceHost), and the game's view of them. The stage holds the game while a full-screen ad shows.
    // Made on first use (the first scene, frame or service call).
    ServiceHost& services();
    const game::OutsideServices& outside_services();
    pkg::service_support::AdStage& ad_stage();
    pkg::ads_a::Network& network_a();
    pkg::ads_u::Network& network_u();
    pkg::remote_settings::Service& remote_settings();
    pkg::beacon::Platform& beacon();
    // Where a scenario's remote document goes (the remote settings source of headless runs that
    // set none); empty when the app was given a source.
    const std::filesystem::path& scenario_remote_file() const { return scenario_remote_file_; }

    // With a window: opens the sound card on a thread of its own (once), so that nothing of it
    // holds the first frame back; sounds already playing are heard once it is open. Where no card
    // opens, the game plays silently as before. The window loop calls it after its first frame.
    void start_sound_device();
    // The sound device the game plays through: null with a window until start_sound_device.
    const engine::audio::AudioDevice* sound_device() const { return audio_device_.get(); }

    // Window size in pixels, for the UI and the on-screen controls.
    void set_screen_size(int width, int height);

    // Builds the scene now (start-up). By build index or name.
    bool start_scene(const std::string& name_or_index);
    // Whether start_scene would find it (a missing one is logged as start_scene logs it).
    bool has_scene(const std::string& name_or_index) const;
    // One fixed-step frame, timed into stats().
    void frame();
    void run_frames(int frames);
    void run_seconds(double game_or_real_seconds);

    // The default content folder: $HAZARDRUN_CONTENT, else the installed one (../share/hazardrun/content
    // from the binary's folder), else one next to the binary, else the source tree's.
    static std::filesystem::path default_content_dir();

private:
    int scene_index(const std::string& name_or_index) const;  // -1, logged, when not in the build list
    void register_types();
    void load_config();
    void create_services();
    void ensure_outside_services();
    void destroy_outside_services();
    // Takes the outcome of the card's opening: a failed one leaves the dummy device in its place.
    void settle_sound_device();
    class FrameInput;

    AppOptions options_;
    std::filesystem::path data_dir_;
    bool remove_data_dir_ = false;  // a --fresh folder of our own, removed with the app
    std::unique_ptr<engine::SettingsStore> store_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::io::ContentLoader> loader_;
    nlohmann::json config_;
    FrameStats stats_;

    std::unique_ptr<engine::physics::PhysicsSystem> physics_;
    std::unique_ptr<engine::ui::UiSystem> ui_;
    std::unique_ptr<engine::input::DrivingControls> driving_;
    std::unique_ptr<engine::input::InputSystem> input_system_;
    std::unique_ptr<engine::input::ScriptedInput> scripted_input_;
    engine::input::InputSource* input_ = nullptr;
    std::unique_ptr<FrameInput> frame_input_;
    std::unique_ptr<engine::audio::ClipLibrary> clips_;
    std::unique_ptr<engine::audio::Mixer> mixer_;
    std::unique_ptr<engine::audio::AudioDevice> audio_device_;
    engine::audio::BackgroundAudioDevice* opening_audio_ = nullptr;  // audio_device_ while it opens
    std::unique_ptr<engine::device::DeviceServices> device_;

    std::filesystem::path scenario_dir_;  // in-memory runs: the scenario's remote document lives here
    std::filesystem::path scenario_remote_file_;
    std::unique_ptr<ServiceHost> services_;
    std::unique_ptr<game::OutsideServices> outside_;
};

}  // namespace app
