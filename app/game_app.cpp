// Start-up order: data directory and log, store, engine with every module's types, build list.
#include "app/game_app.h"
#include "app/store_notice.h"

#include <chrono>
#include <fstream>

#include <sys/resource.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include "engine/anim/clip_library.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/background_audio_device.h"
#include "engine/audio/clip_library.h"
#include "engine/audio/dummy_audio_device.h"
#include "engine/audio/mixer.h"
#include "engine/core/log.h"
#include "engine/device/desktop_device_services.h"
#include "engine/device/recording_device_services.h"
#include "engine/input/driving_controls.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/render/onscreen_controls.h"
#include "engine/ui/ui_system.h"
#include "engine/store/data_dir.h"
#include "game/state/prefs.h"
#include "engine/anim/register.h"
#include "engine/audio/audio_components.h"
#include "engine/fx/particle_settings.h"
#include "engine/fx/register.h"
#include "engine/physics/scene_physics.h"
#include "engine/render/scene_components.h"
#include "engine/ui/register.h"
#include "game/characters/register.h"
#include "game/frontend/register.h"
#include "game/play/register.h"
#include "game/setpieces/register.h"
#include "game/state/register.h"
#include "packages/path/register.h"
#include "packages/vehicle/vehicle_controller.h"

#include "app/services_cli.h"
#include "game/outside/outside_services.h"
#include "game/ads/register.h"
#include "game/cloud/beacon_start.h"
#include "game/cloud/register.h"

#ifndef HR_DEFAULT_CONTENT_DIR
#define HR_DEFAULT_CONTENT_DIR "content"
#endif

#ifndef HR_CONTENT_FROM_BINDIR
#define HR_CONTENT_FROM_BINDIR "../share/hazardrun/content"
#endif

namespace app {

void startup_mark(std::string_view phase) {
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point began = Clock::now();
    // The calling thread's processor time too: on a busy machine the wait grows with it.
    rusage used{};
    getrusage(RUSAGE_THREAD, &used);
    const double cpu_ms = (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1e3 +
                          (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e3;
    spdlog::debug("start-up: {} at {:.1f} ms ({:.1f} ms of processor time)", phase,
                  std::chrono::duration<double, std::milli>(Clock::now() - began).count(), cpu_ms);
}

std::filesystem::path GameApp::default_content_dir() {
    if (const char* env = std::getenv("HAZARDRUN_CONTENT"); env && *env) return env;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto bin = exe.parent_path();
        // Installed: the content folder where the install put it as seen from the binary (for
        // <prefix>/bin/hazardrun, <prefix>/share/hazardrun/content); then a content folder copied
        // next to the binary.
        for (const auto& dir : {bin / HR_CONTENT_FROM_BINDIR, bin / "content"})
            if (std::filesystem::exists(dir / "config" / "game.json", ec)) return dir.lexically_normal();
    }
    return HR_DEFAULT_CONTENT_DIR;
}

GameApp::GameApp(AppOptions options) : options_(std::move(options)) {
    if (options_.content_dir.empty()) options_.content_dir = default_content_dir();
    if (options_.in_memory_store) {
        engine::init_logging({}, options_.quiet, options_.verbose);
        store_ = engine::SettingsStore::open_in_memory();
    } else {
        data_dir_ = engine::resolve_data_dir(options_.data_dir, options_.fresh);
        remove_data_dir_ = options_.fresh && !(options_.data_dir && !options_.data_dir->empty());
        std::filesystem::path log_file;
        if (options_.write_log) {
            // The previous start's log is kept once, for a player reporting what went wrong.
            log_file = data_dir_ / "hazardrun.log";
            std::error_code ec;
            if (std::filesystem::exists(log_file, ec)) std::filesystem::rename(log_file, data_dir_ / "hazardrun.log.1", ec);
        }
        engine::init_logging(log_file, options_.quiet, options_.verbose);
        spdlog::debug("data folder: {}", data_dir_.string());
        store_ = engine::SettingsStore::open(data_dir_ / "settings.db");
        const auto& report = store_->open_report();
        if (report.moved_aside)
            spdlog::error("the settings store was unreadable ({}); it was moved to {} and the game starts afresh",
                          report.reason, report.moved_to.string());
        if (report.in_memory) spdlog::warn("settings are kept in memory only this run: {}", report.reason);
    }
    game::set_prefs(store_.get());
    startup_mark("log and settings store open");
    spdlog::info("content folder: {}", options_.content_dir.string());

    engine::EngineConfig ec;
    ec.headless = options_.headless;
    ec.seed = options_.seed;
    engine_ = std::make_unique<engine::Engine>(ec);
    loader_ = std::make_unique<engine::io::ContentLoader>(*engine_, options_.content_dir);
    register_types();
    load_config();
    startup_mark("engine, types and build list");
    create_services();
    install_store_notice(*engine_, *store_);  // saving that fails is told to the player once
    // The outside services start now for a window or a scenario run, else with the first scene,
    // frame or service call: the store tool (prefs) never opens an ad network or an analytics queue.
    if (!options_.headless || options_.in_memory_store) ensure_outside_services();
    startup_mark("outside services");
}

GameApp::~GameApp() {
    // Objects go first: their disable and destroy hooks still reach physics, sound and devices.
    engine_->shutdown();
    // Their worker threads post to the engine's queue: they stop before the engine goes.
    destroy_outside_services();
    audio_device_.reset();
    physics_.reset();
    engine_.reset();
    game::set_prefs(nullptr);
    if (remove_data_dir_) {
        // A --fresh run's folder is its own: it goes with the run, store and log included.
        store_.reset();
        std::error_code ec;
        std::filesystem::remove_all(data_dir_, ec);
        if (ec) spdlog::warn("could not remove the fresh data folder {}: {}", data_dir_.string(), ec.message());
    }
}

// Frame step 2 for the app: the devices' (or the script's) input becomes the driving actions and
// the UI's pointer and navigation. Headless, the scripted input opens the next frame at the end of
// this one, so what a scenario sets between frames counts as happening in the next.
class GameApp::FrameInput : public engine::Subsystem {
public:
    explicit FrameInput(GameApp& app) : app_(app) {}

    void input(engine::Engine& e) override {
        const auto& in = app_.input_->state();
        const glm::vec2 screen = app_.ui_->screen_size();
        // The phone controls read touches only while a driving HUD shows them.
        const bool driving = engine::render::active_onscreen_marker(e) != nullptr;
        app_.driving_->set_on_screen_enabled(driving);
        app_.driving_->update(in, engine::input::CanvasMapping::scale_with_height(screen),
                              e.time().unscaled_delta_time);

        engine::ui::PointerFrame pointer;
        pointer.position_px = in.pointer_position();
        pointer.pressed = in.pointer_pressed_this_frame();
        pointer.held = in.pointer_held();
        pointer.released = in.pointer_released_this_frame();
        engine::ui::NavFrame nav;
        if (driving) {
            // While driving, arrows, Enter and the pad's buttons steer and brake the car: only the
            // back key (Esc, Android back, the pad's Start) reaches the UI, to pause.
            nav.back = in.key_pressed(SDL_SCANCODE_ESCAPE) || in.key_pressed(SDL_SCANCODE_AC_BACK) ||
                       in.gamepad_button_pressed(SDL_CONTROLLER_BUTTON_START);
        } else {
            nav.up = in.key_pressed(SDL_SCANCODE_UP) || in.gamepad_button_pressed(SDL_CONTROLLER_BUTTON_DPAD_UP);
            nav.down = in.key_pressed(SDL_SCANCODE_DOWN) || in.gamepad_button_pressed(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
            nav.left = in.key_pressed(SDL_SCANCODE_LEFT) || in.gamepad_button_pressed(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
            nav.right = in.key_pressed(SDL_SCANCODE_RIGHT) || in.gamepad_button_pressed(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
            nav.submit = in.key_pressed(SDL_SCANCODE_RETURN) || in.key_pressed(SDL_SCANCODE_KP_ENTER) ||
                         in.key_pressed(SDL_SCANCODE_SPACE) || in.gamepad_button_pressed(SDL_CONTROLLER_BUTTON_A);
            nav.back = in.key_pressed(SDL_SCANCODE_ESCAPE) || in.key_pressed(SDL_SCANCODE_AC_BACK) ||
                       in.gamepad_button_pressed(SDL_CONTROLLER_BUTTON_B) ||
                       in.gamepad_button_pressed(SDL_CONTROLLER_BUTTON_START);
        }
        app_.ui_->feed(pointer, nav);
    }

    void frame_end(engine::Engine& e) override {
        if (app_.scripted_input_) app_.scripted_input_->begin_frame();
        app_.settle_sound_device();
        // The dummy sound device plays in step with game frames, so sounds end on time headless.
        if (auto* dummy = dynamic_cast<engine::audio::DummyAudioDevice*>(app_.audio_device_.get())) {
            const double frames = e.time().unscaled_delta_time * 48000.0 + carry_;
            const auto whole = static_cast<std::size_t>(frames);
            carry_ = frames - static_cast<double>(whole);
            // Nothing listens headless: voices move on in time without being mixed.
            if (whole > 0) dummy->advance(whole);
        }
    }

private:
    GameApp& app_;
    double carry_ = 0.0;
};

void GameApp::create_services() {
    engine::Engine& e = *engine_;
    e.set_service<engine::io::ContentLoader>(loader_.get());

    physics_ = std::make_unique<engine::physics::PhysicsSystem>(e);
    try {
        physics_->configure(*loader_->read("config/physics.json"));
    } catch (const engine::io::ContentError& err) {
        spdlog::error("{}", err.what());
    }
    // Before any scene is read: particle settings in scenes may start from a preset.
    try {
        engine::fx::load_particle_presets(*loader_->read("config/particle_presets.json"), "config/particle_presets.json");
    } catch (const engine::io::ContentError& err) {
        spdlog::error("{}", err.what());
    }
    e.set_service<engine::physics::PhysicsSystem>(physics_.get());

    driving_ = std::make_unique<engine::input::DrivingControls>();
    e.set_service<engine::input::DrivingControls>(driving_.get());
    if (options_.headless) {
        scripted_input_ = std::make_unique<engine::input::ScriptedInput>();
        input_ = scripted_input_.get();
        e.set_service<engine::input::ScriptedInput>(scripted_input_.get());
    } else {
        input_system_ = std::make_unique<engine::input::InputSystem>();
        input_ = input_system_.get();
        e.set_service<engine::input::InputSystem>(input_system_.get());
    }
    e.set_service<engine::input::InputSource>(input_);
    ui_ = std::make_unique<engine::ui::UiSystem>();
    e.set_service<engine::ui::UiSystem>(ui_.get());
    e.set_service<engine::ui::ReservedEdges>(&ui_->reserved_edges());
    frame_input_ = std::make_unique<FrameInput>(*this);

    // Order within each frame step: input first, then the UI reads it; physics after.
    e.add_subsystem(*frame_input_);
    e.add_subsystem(*ui_);
    e.add_subsystem(*physics_);
    startup_mark("physics, input and UI");

    clips_ = std::make_unique<engine::audio::ClipLibrary>();
    // With a window the clips are made while the window opens (the first sound played waits for
    // them), and the sound card is opened once the first frame is on screen (start_sound_device).
    if (options_.headless) {
        clips_->add_builtin_clips();
        startup_mark("sound clips synthesised");
    } else {
        clips_->add_builtin_clips_in_background();
    }
    mixer_ = std::make_unique<engine::audio::Mixer>(*clips_);
    e.set_service<engine::audio::Mixer>(mixer_.get());
    if (options_.headless) audio_device_ = std::make_unique<engine::audio::DummyAudioDevice>(*mixer_);

    auto anim = std::make_shared<engine::anim::ClipLibrary>();
    anim->load_folder(options_.content_dir / "anim");
    engine::anim::install_clip_library(e, anim);
    startup_mark("animation clips");

    const std::string package = config_.value("package_identifier", std::string("com.hazardrun.game"));
    if (options_.headless)
        device_ = std::make_unique<engine::device::RecordingDeviceServices>(package);
    else
        device_ = std::make_unique<engine::device::DesktopDeviceServices>(package);
    e.set_service<engine::device::DeviceServices>(device_.get());
}

void GameApp::start_sound_device() {
    if (options_.headless || audio_device_) return;
    auto device = std::make_unique<engine::audio::BackgroundAudioDevice>(*mixer_);
    opening_audio_ = device.get();
    audio_device_ = std::move(device);
    startup_mark("sound card opening");
}

void GameApp::settle_sound_device() {
    if (!opening_audio_) return;
    const auto state = opening_audio_->state();
    if (state == engine::audio::BackgroundAudioDevice::State::opening) return;
    opening_audio_ = nullptr;
    if (state == engine::audio::BackgroundAudioDevice::State::open) {
        startup_mark("sound card open");
        return;
    }
    // As on a machine without sound: the dummy device moves the voices on in step with frames.
    spdlog::warn("audio: no sound device could be opened; playing silently");
    audio_device_ = std::make_unique<engine::audio::DummyAudioDevice>(*mixer_);
}

void GameApp::set_screen_size(int width, int height) {
    ui_->set_screen_size({static_cast<float>(width), static_cast<float>(height)});
    if (input_system_) input_system_->set_window_size(width, height);
    if (services_) services_->stage().set_screen_size({static_cast<float>(width), static_cast<float>(height)});
}

void GameApp::register_types() {
    auto& types = engine_->types();
    engine::ui::register_ui_types(types);
    engine::anim::register_anim_types(types);
    engine::fx::register_fx_types(types);
    engine::physics::register_physics_types(types);
    engine::render::register_render_types(types);
    engine::audio::register_audio_types(types);
    pkg::path::register_path_types(types);
    pkg::vehicle::register_vehicle_types(types);
    game::register_state_types(types);
    game::register_play_types(types);
    game::register_frontend_types(types);
    game::register_setpieces_types(types);
    game::register_characters_types(types);
    game::register_ads_types(types);
    game::register_cloud_types(types);
}

void GameApp::load_config() {
    try {
        config_ = *loader_->read("config/game.json");
    } catch (const engine::io::ContentError& e) {
        spdlog::error("{}", e.what());
        config_ = nlohmann::json::object();
    }
    std::vector<engine::SceneEntry> list;
    const auto it = config_.find("build_list");
    if (it == config_.end() || !it->is_array()) {
        spdlog::error("config/game.json: \"build_list\" is missing; no scene can be loaded");
    } else {
        for (const auto& e : *it) {
            if (!e.is_object() || !e.value("name", nlohmann::json()).is_string() ||
                !e.value("file", nlohmann::json()).is_string()) {
                spdlog::error("config/game.json: build_list entries are {{\"name\": ..., \"file\": ...}}");
                continue;
            }
            list.push_back(loader_->scene_entry(e["name"].get<std::string>(), e["file"].get<std::string>()));
        }
    }
    engine_->set_build_list(std::move(list));
}

int GameApp::scene_index(const std::string& name_or_index) const {
    int index = engine_->build_index_of(name_or_index);
    if (index < 0 && !name_or_index.empty() &&
        name_or_index.find_first_not_of("0123456789") == std::string::npos)
        index = std::stoi(name_or_index);
    if (index < 0 || index >= static_cast<int>(engine_->build_list().size())) {
        spdlog::error("no scene \"{}\" in the build list", name_or_index);
        return -1;
    }
    return index;
}

bool GameApp::has_scene(const std::string& name_or_index) const { return scene_index(name_or_index) >= 0; }

bool GameApp::start_scene(const std::string& name_or_index) {
    const int index = scene_index(name_or_index);
    if (index < 0) return false;
    ensure_outside_services();
    engine_->load_scene_now(index);
    startup_mark("first scene loaded");
    return true;
}

void GameApp::frame() {
    const auto t0 = std::chrono::steady_clock::now();
    ensure_outside_services();
    // Behind a full-screen ad the game is held, as on a phone: no game frame, only the ad plays.
    if (services_ && services_->before_frame(engine::Time::k_headless_frame)) return;
    engine_->run_headless_frame();
    // What the frame told the services is in the engine's journal when the frame returns.
    if (services_) services_->journal().flush_into(engine_->journal(), engine_->time().time);
    stats_.add(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}

void GameApp::run_frames(int frames) {
    for (int i = 0; i < frames; ++i) frame();
}

void GameApp::run_seconds(double seconds) {
    run_frames(static_cast<int>(seconds / engine::Time::k_headless_frame + 0.5));
}

}  // namespace app

// ---------------------------------------------------------------- outside services

namespace app {

pkg::service_support::AdStage& GameApp::ad_stage() { return services().stage(); }
pkg::ads_a::Network& GameApp::network_a() { return services().network_a(); }
pkg::ads_u::Network& GameApp::network_u() { return services().network_u(); }
pkg::remote_settings::Service& GameApp::remote_settings() { return services().remote_settings(); }
pkg::beacon::Platform& GameApp::beacon() { return services().beacon(); }

ServiceHost& GameApp::services() {
    ensure_outside_services();
    return *services_;
}

const game::OutsideServices& GameApp::outside_services() {
    ensure_outside_services();
    return *outside_;
}

void GameApp::ensure_outside_services() {
    if (services_) return;
    ServiceOptions o;
    o.ad_inventory = options_.ad_inventory.string();
    o.remote_settings = options_.remote_settings_source;
    o.analytics_url = options_.analytics_url;
    o.analytics_format = options_.analytics_format;
    if (!options_.analytics_table.empty()) o.analytics_table = options_.analytics_table;
    o.beacon_config = options_.beacon_config;
    if (o.remote_settings.empty() && options_.in_memory_store) {
        // Scenarios set the remote document by writing this file (an empty document until then: the
        // shipped defaults stand). It goes with the run.
        std::error_code ec;
        scenario_dir_ = std::filesystem::temp_directory_path(ec) /
                        ("hazardrun-remote-" + std::to_string(::getpid()) + "-" +
                         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(scenario_dir_, ec);
        scenario_remote_file_ = scenario_dir_ / "remote_document.json";
        std::ofstream(scenario_remote_file_) << "{}\n";
        o.remote_settings = scenario_remote_file_.string();
    }
    services_ = std::make_unique<ServiceHost>(*engine_, loader().root(), data_dir_, config_, o);

    outside_ = std::make_unique<game::OutsideServices>();
    outside_->network_a = &services_->network_a();
    outside_->network_u = &services_->network_u();
    outside_->stage = &services_->stage();
    outside_->remote = &services_->remote_settings();
    outside_->beacon = &services_->beacon();
    outside_->standard = &services_->standard_events();
    outside_->progression = &services_->progression();
    engine_->set_service<game::OutsideServices>(outside_.get());
}

void GameApp::destroy_outside_services() {
    if (!services_) return;
    engine_->set_service<game::OutsideServices>(nullptr);
    // Beacon tasks still running hold their continuations: let them end with the service there,
    // without waiting for the network (a fetch in flight is cut short).
    services_->beacon().cancel_transfers();
    game::settle_beacon_tasks(3.0);
    services_.reset();
    outside_.reset();
    if (!scenario_dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(scenario_dir_, ec);
    }
}

}  // namespace app
