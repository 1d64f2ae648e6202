// Start-up order: data directory and log, store, engine with every module's types, build list.
#include "app/game_app.h"

#include <chrono>
#include <fstream>

#include <spdlog/spdlog.h>

#include "engine/core/log.h"
#include "engine/store/data_dir.h"
#include "game/state/prefs.h"
#include "engine/anim/register.h"
#include "engine/audio/audio_components.h"
#include "engine/fx/register.h"
#include "engine/physics/scene_physics.h"
#include "engine/render/scene_components.h"
#include "engine/ui/register.h"
#include "game/frontend/register.h"
#include "game/play/register.h"
#include "game/setpieces/register.h"
#include "game/state/register.h"
#include "packages/path/register.h"
#include "packages/vehicle/vehicle_controller.h"

#ifndef HR_DEFAULT_CONTENT_DIR
#define HR_DEFAULT_CONTENT_DIR "content"
#endif

namespace app {

std::filesystem::path GameApp::default_content_dir() {
    if (const char* env = std::getenv("HAZARDRUN_CONTENT"); env && *env) return env;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto beside = exe.parent_path() / "content";
        if (std::filesystem::exists(beside / "config" / "game.json")) return beside;
    }
    return HR_DEFAULT_CONTENT_DIR;
}

GameApp::GameApp(AppOptions options) : options_(std::move(options)) {
    if (options_.content_dir.empty()) options_.content_dir = default_content_dir();
    if (options_.in_memory_store) {
        engine::init_logging({}, options_.quiet);
        store_ = engine::SettingsStore::open_in_memory();
    } else {
        data_dir_ = engine::resolve_data_dir(options_.data_dir, options_.fresh);
        engine::init_logging(data_dir_ / "hazardrun.log", options_.quiet);
        store_ = engine::SettingsStore::open(data_dir_ / "settings.db");
        const auto& report = store_->open_report();
        if (report.moved_aside)
            spdlog::error("the settings store was unreadable ({}); it was moved to {} and the game starts afresh",
                          report.reason, report.moved_to.string());
        if (report.in_memory) spdlog::warn("settings are kept in memory only this run: {}", report.reason);
    }
    game::set_prefs(store_.get());

    engine::EngineConfig ec;
    ec.headless = options_.headless;
    ec.seed = options_.seed;
    engine_ = std::make_unique<engine::Engine>(ec);
    loader_ = std::make_unique<engine::io::ContentLoader>(*engine_, options_.content_dir);
    register_types();
    load_config();
}

GameApp::~GameApp() {
    engine_.reset();
    game::set_prefs(nullptr);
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

bool GameApp::start_scene(const std::string& name_or_index) {
    int index = engine_->build_index_of(name_or_index);
    if (index < 0 && !name_or_index.empty() &&
        name_or_index.find_first_not_of("0123456789") == std::string::npos)
        index = std::stoi(name_or_index);
    if (index < 0 || index >= static_cast<int>(engine_->build_list().size())) {
        spdlog::error("no scene \"{}\" in the build list", name_or_index);
        return false;
    }
    engine_->load_scene_now(index);
    return true;
}

void GameApp::frame() {
    const auto t0 = std::chrono::steady_clock::now();
    engine_->run_headless_frame();
    stats_.add(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}

void GameApp::run_frames(int frames) {
    for (int i = 0; i < frames; ++i) frame();
}

void GameApp::run_seconds(double seconds) {
    run_frames(static_cast<int>(seconds / engine::Time::k_headless_frame + 0.5));
}

}  // namespace app
