// Wires the engine, the settings store, content and the game's modules into one running game.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/frame_stats.h"
#include "engine/core/engine.h"
#include "engine/io/content_loader.h"
#include "engine/store/settings_store.h"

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
}  // namespace engine::audio
namespace engine::device {
class DeviceServices;
}

namespace app {

struct AppOptions {
    bool headless = true;
    std::optional<std::filesystem::path> data_dir;
    bool fresh = false;
    bool in_memory_store = false;  // scenarios: nothing touches the disk
    uint64_t seed = 0x5eed;
    std::filesystem::path content_dir;
    bool quiet = false;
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
    // Window size in pixels, for the UI and the on-screen controls.
    void set_screen_size(int width, int height);

    // Builds the scene now (start-up). By build index or name.
    bool start_scene(const std::string& name_or_index);
    // One fixed-step frame, timed into stats().
    void frame();
    void run_frames(int frames);
    void run_seconds(double game_or_real_seconds);

    // The default content folder: $HAZARDRUN_CONTENT, else the installed one (../share/hazardrun/content
    // from the binary's folder), else one next to the binary, else the source tree's.
    static std::filesystem::path default_content_dir();

private:
    void register_types();
    void load_config();
    void create_services();
    class FrameInput;

    AppOptions options_;
    std::filesystem::path data_dir_;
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
    std::unique_ptr<engine::device::DeviceServices> device_;
};

}  // namespace app
