// Level set-up, intros, count-down, HUD, pause and settings, destruction and navigation.
#include "game/play/GameController.h"

#include <spdlog/spdlog.h>

#include "engine/anim/animator.h"
#include "engine/audio/audio_components.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/device/device_services.h"
#include "engine/io/content_loader.h"
#include "engine/physics/scene_physics.h"
#include "engine/render/scene_components.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/play/car_body.h"
#include "game/play/play_support.h"
#include "game/state/prefs.h"
#include "packages/path/path_follower.h"
#include "packages/vehicle/vehicle_controller.h"

namespace game {

using engine::Object;
using engine::ObjectRef;

GameController* GameController::instance = nullptr;
engine::Vec3 GameController::reSpawnPos{0.0f};
engine::Quat GameController::reSpawnRot = engine::quat_xyzw(0.0f, 0.0f, 0.0f, 0.0f);

namespace {

// A checkpoint always stores a unit rotation, so an all-zero one means no checkpoint was passed
// since the process started.
bool respawn_pose_stored() {
    const engine::Quat& q = GameController::reSpawnRot;
    return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 0.5f;
}

engine::anim::Animator* animator_of(Object* o) { return o ? o->get_component<engine::anim::Animator>() : nullptr; }

}  // namespace

GameController::~GameController() {
    if (instance == this) instance = nullptr;
}

Object* GameController::selected_car() const {
    if (selected_car_ < 0 || selected_car_ >= static_cast<int>(player.size())) return nullptr;
    return player[static_cast<size_t>(selected_car_)].get();
}

pkg::vehicle::VehicleController* GameController::car_controller() const { return carController.get(); }

void GameController::play_clip(const std::string& clip) {
    if (othersounds) othersounds->play_one_shot(clip);
}

void GameController::set_hud(bool on) { set_active(gamePlayUI, on); }

void GameController::set_car_animator(bool enabled) {
    if (auto* a = animator_of(selected_car())) a->set_enabled(enabled);
}

void GameController::on_create() {
    instance = this;
    auto& store = prefs();

    // An index left by an older store, or by hand, must not pick outside the scene's arrays.
    selected_car_ = clamp_stored_index(store.get_int("SelectedCar", 0), player.size(), "SelectedCar", *this);
    if (selected_car_ >= 0 && selected_car_ != store.get_int("SelectedCar", 0)) store.set_int("SelectedCar", selected_car_);
    current_level_ = clamp_stored_index(store.get_int("CurrentLevel", 0), Levels.size(), "CurrentLevel", *this);
    if (current_level_ >= 0 && current_level_ != store.get_int("CurrentLevel", 0))
        store.set_int("CurrentLevel", current_level_);
    const bool resumed = store.get_int("ReSpawn", 0) != 0;

    for (const ObjectRef& p : player) set_active(p, false);
    if (Object* car = selected_car()) car->set_active(true);
    for (const ObjectRef& w : destroyedplayers) set_active(w, false);
    Set_Levels();

    if (Object* car = selected_car()) {
        if (resumed && respawn_pose_stored()) {
            place_car(*car, reSpawnPos, reSpawnRot);
        } else {
            if (resumed) spdlog::warn("{}: \"ReSpawn\" is set but no checkpoint was passed; starting at the spawn point", describe());
            SetPlayerPosition();
        }
    } else {
        spdlog::error("{}: field 'player' has no car {}", describe(), selected_car_);
    }

    engine().set_time_scale(1.0f);
    set_hud(false);
    if (coinsText) coinsText->set_text(std::to_string(store.get_int("TotalCash", 0)));
    findCarController();
    SetMobileController(store.get_int("control", 0));
    engine::audio::set_master_volume(engine(), store.get_float("Volume", 1.0f));
    SetSlider();
    store.set_int("gun", 1);
    if (levelNo) levelNo->set_text(std::to_string(store.get_int("CurrentLevel", 0) + 1));
    if (auto* vc = selected_car() ? selected_car()->get_component<pkg::vehicle::VehicleController>() : nullptr)
        vc->set_nitrous(false);

    switch (current_level_) {
    case 0:
        if (resumed) return;
        if (auto* a = animator_of(girl.get())) a->set_integer("girl", 2);
        set_car_animator(true);
        call_later("startgirl12", 11.0);
        break;
    case 2:
        if (resumed) return;
        call_later("heliparent", 1.0);
        // Parented, the car is carried: its controller holds the chassis kinematic until released.
        if (Object* car = selected_car(); car && helicopterlvl3) car->set_parent(helicopterlvl3.get(), true);
        call_later("heliunparent", 12.0);
        break;
    default:
        set_car_animator(false);
        if (resumed) return;
        start_count_down();
        play_clip(go);
        break;
    }
}

void GameController::on_start() {
    auto& store = prefs();
    if (store.get_int("ReSpawn", 0) != 0) {
        set_hud(true);
        store.set_int("ReSpawn", 0);
        tell_escort_to_start_at_checkpoint();
    }
    store.set_int("CheckPoint", 0);
}

void GameController::tell_escort_to_start_at_checkpoint() {
    // The helicopter escort belongs to the set-piece module; it is reached by its type name and
    // its flag set through its registered field, so a level without one needs nothing here.
    const auto escorts = engine().find_components_by_type_name("HeliMoveWithCar");
    if (escorts.empty()) return;
    engine::Component* escort = escorts.front();
    const engine::FieldInfo* flag = escort->type() ? escort->type()->find_field("StartHeliOnCheckPoint") : nullptr;
    if (!flag) {
        spdlog::error("{}: {} has no field 'StartHeliOnCheckPoint'", describe(), escort->describe());
        return;
    }
    engine::FieldContext ctx;
    ctx.self = &escort->object();
    ctx.types = &engine().types();
    engine::guarded(&object(), [&] { flag->read(escort, engine::Json(true), ctx); });
}

void GameController::on_update() {
    if (isFail || !healthSlider || healthSlider->value() > 0.0f) return;
    isFail = true;
    engine().set_time_scale(k_destroyed_time_scale);
    play_clip(blast);

    Object* car = selected_car();
    Object* wreck = entry(destroyedplayers, selected_car_, "destroyedplayers", *this);
    if (car && wreck) {
        const engine::Vec3 at = car->position();
        const engine::Quat rot = car->rotation();
        if (auto* rb = wreck->get_component<engine::physics::Rigidbody>()) rb->set_pose(at, rot);
        else wreck->set_pose(at, rot);
        wreck->set_active(true);
        if (auto* cam = wreck->get_component_in_children<engine::render::Camera>(true)) {
            destroyedcam = &cam->object();
            destroyedcam->set_active(true);
        }
    }
    set_active(carCamera, false);
    call_later("dest", 0.0);
    if (wreck) {
        if (auto* rb = wreck->get_component<engine::physics::Rigidbody>())
            rb->add_impulse(engine::Vec3(0.0f, k_wreck_lift_impulse, 0.0f));
        if (Object* first = wreck->child(0)) first->set_parent(nullptr, true);
    }
    call_later("fail", engine().time_scale() * k_fail_panel_delay);
}

void GameController::start_count_down() { start_routine(CountDown()); }

engine::Routine GameController::CountDown() {
    static constexpr double waits[] = {1.8, 1.8, 1.5, 2.5};
    co_await engine::wait_seconds(0.2);
    for (size_t i = 0; i < counterTexts.size() && i < 4; ++i) {
        if (i > 0) set_active(counterTexts[i - 1], false);
        set_active(counterTexts[i], true);
        co_await engine::wait_seconds(waits[i]);
    }
    if (!counterTexts.empty()) set_active(counterTexts[std::min<size_t>(counterTexts.size(), 4) - 1], false);
    set_hud(true);
    stop_all_routines();
}

engine::Routine GameController::LoadScene(std::string name) {
    co_await engine::next_frame();
    auto load = engine().load_scene_async(name);
    if (!load) co_return;
    load->set_allow_activation(false);
    while (!load->is_done()) {
        if (load->progress() >= 0.9f && loadingImg && loadingImg->fill_amount() > 0.999f)
            load->set_allow_activation(true);
        co_await engine::next_frame();
    }
}

void GameController::SetMobileController(int index) {
    if (index < 0 || index > 3) return;
    if (carController) carController->set_mobile_control_type(index);
}

void GameController::SetSlider() {
    // Without notifying: showing the stored volume is not a change to store again.
    if (voulmeSlider) voulmeSlider->set_value_without_notify(prefs().get_float("Volume", 1.0f));
}

void GameController::SoundSetting() {
    if (!require(voulmeSlider, "voulmeSlider", *this)) return;
    const float v = voulmeSlider->value();
    engine::audio::set_master_volume(engine(), v);
    prefs().set_float("Volume", v);
}

void GameController::SettingMethod() {
    engine().set_time_scale(0.0f);
    set_active(settingPanel, true);
}

void GameController::CloseSettingMethod() {
    engine().set_time_scale(1.0f);
    set_active(settingPanel, false);
}

void GameController::PuseMethod() {
    // Not 0: the pause panel's own effects keep moving, if only just.
    engine().set_time_scale(k_pause_time_scale);
    set_active(pausePanel, true);
    set_hud(false);
}

void GameController::ResumeButton() {
    engine().set_time_scale(1.0f);
    set_active(pausePanel, false);
    set_hud(true);
}

void GameController::HomeButton() {
    engine().set_time_scale(1.0f);
    set_active(loadingPanel, true);
    start_routine(LoadScene("MainMenu"));
}

void GameController::ReplayBUtton() {
    engine().set_time_scale(1.0f);
    set_active(loadingPanel, true);
    stop_all_routines();
    start_routine(LoadScene("GamePlay"));
}

void GameController::NextBUtton() {
    engine().set_time_scale(1.0f);
    set_active(loadingPanel, true);
    NextLevel_Click();
}

void GameController::NextLevel_Click() {
    auto& store = prefs();
    const int level = store.get_int("CurrentLevel", 0);
    if (level <= k_last_level - 1) {
        store.set_int("CurrentLevel", level + 1);
        start_routine(LoadScene("GamePlay"));
    } else {
        start_routine(LoadScene("MainMenu"));
    }
}

void GameController::loadnext() { engine().load_scene(2); }

void GameController::loadhome() { engine().load_scene(1); }

void GameController::Set_Levels() {
    for (const ObjectRef& l : Levels) set_active(l, false);
    if (Object* level = entry(Levels, current_level_, "Levels", *this)) level->set_active(true);
}

void GameController::SetPlayerPosition() {
    Object* car = selected_car();
    Object* spawn = entry(Levels_SpawnPoints, current_level_, "Levels_SpawnPoints", *this);
    if (car && spawn) place_car(*car, spawn->position(), spawn->rotation());
}

void GameController::LevelCompleteMethod() {
    auto& store = prefs();
    const int unlocked = store.get_int("UnlockLevel", 0);
    if (store.get_int("CurrentLevel", 0) >= unlocked) store.set_int("UnlockLevel", unlocked + 1);
}

void GameController::findCarController() {
    carController = engine().find_component<pkg::vehicle::VehicleController>();
}

void GameController::RestCar() {
    if (carController) carController->reset();
}

void GameController::StartEngine() {
    if (!require(carController, "carController", *this)) return;
    carController->set_fuel(k_fuel_on_start);
    carController->start_engine();
}

void GameController::AddCoins(int coins) {
    auto& store = prefs();
    store.set_int("TotalCash", add_coins_saturating(store.get_int("TotalCash", 0), coins));
    ShowCoins();
}

void GameController::ShowCoins() {
    Toatalcoins = prefs().get_int("TotalCash", 0);
    if (coinsText) coinsText->set_text(std::to_string(Toatalcoins));
}

void GameController::GetExtraTime() { engine().set_time_scale(0.0f); }

void GameController::Back_GetExtraTime() { engine().set_time_scale(1.0f); }

void GameController::dest() {
    if (Object* car = selected_car()) car->set_active(false);
}

void GameController::fail() {
    if (prefs().get_int("CheckPoint", 0) != 0) set_active(RespawnPanel, true);
    else set_active(levelFailPanel, true);
    set_hud(false);
}

void GameController::OpenPromotedGame() {
    std::string url;
    if (auto* loader = engine().service<engine::io::ContentLoader>()) {
        engine::guarded(&object(), [&] {
            const auto cfg = loader->read("config/game.json");
            url = cfg->value("/urls/promoted_game"_json_pointer, std::string());
        });
    }
    if (url.empty()) {
        spdlog::warn("{}: no promoted game configured (config/game.json urls.promoted_game)", describe());
        return;
    }
    if (auto* device = engine().service<engine::device::DeviceServices>()) device->open_url(url);
}

void GameController::heliparent() {
    Object* car = selected_car();
    if (car && helicopterlvl3) car->set_parent(helicopterlvl3.get(), true);
    if (auto* a = animator_of(helicop.get())) a->set_enabled(true);
}

void GameController::heliunparent() {
    if (Object* car = selected_car()) car->set_parent(nullptr, true);
    if (auto* a = animator_of(helicop.get())) a->set_enabled(false);
    set_active(helicam, false);
    start_count_down();
}

void GameController::startgirl12() {
    if (auto* a = animator_of(girl.get())) a->set_integer("girl", 0);
    if (girl)
        if (auto* f = girl->get_component<pkg::path::PathFollower>()) f->set_enabled(true);
    set_car_animator(false);
    if (prefs().get_int("ReSpawn", 0) == 0) {
        call_later("gomusic", 7.0);
        call_later("startgirlgo", 11.0);
    }
}

void GameController::gomusic() {
    if (prefs().get_int("ReSpawn", 0) != 0) return;
    start_count_down();
    play_clip(go);
}

void GameController::startgirlgo() {
    set_car_animator(false);
    set_active(girl, false);
    if (girl1) {
        girl1->set_active(true);
        if (auto* a = animator_of(girl1.get())) a->set_enabled(true);
    }
    if (girl)
        if (auto* f = girl->get_component<pkg::path::PathFollower>()) f->set_enabled(false);
    call_later("girlrotationoff", 2.2);
}

void GameController::girlrotationoff() {
    // The spin of the second figure belongs to the props module; it is reached by its type name.
    if (!girl1) return;
    if (engine::Component* r = girl1->get_component_by_type_name("Rotation")) r->set_enabled(false);
}

}  // namespace game
