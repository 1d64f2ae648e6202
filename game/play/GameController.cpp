// Level set-up, intros, count-down, HUD, pause and settings, destruction and navigation.
#include "game/play/GameController.h"

#include <spdlog/spdlog.h>

#include "engine/anim/animator.h"
#include "engine/audio/audio_components.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/device/device_services.h"
#include "engine/input/driving_controls.h"
#include "engine/input/input_source.h"
#include "engine/io/content_loader.h"
#include "engine/physics/scene_physics.h"
#include "engine/render/scene_components.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/play/car_body.h"
#include "game/play/level_links.h"
#include "game/play/play_support.h"
#include "game/state/prefs.h"
#include "packages/path/path_follower.h"
#include "packages/vehicle/vehicle_controller.h"

namespace game {

using engine::Object;
using engine::ObjectRef;

// Runs a level from set-up to its end. on_create picks car and level from the stored keys, places
// the car and starts the level's intro or the count-down; CountDown gives the player the controls;
// on_update swaps a destroyed car for its wreck and schedules the fail panel. The menu methods
// change the time scale and panels, and leave through LoadScene. Later steps are scheduled by
// method name with call_later. State crosses scene loads in the stored keys and in this static
// respawn pose, which outlives the component.
engine::Vec3 GameController::reSpawnPos{0.0f};
engine::Quat GameController::reSpawnRot = engine::quat_xyzw(0.0f, 0.0f, 0.0f, 0.0f);

namespace {

// A checkpoint always stores a unit rotation, so an all-zero one means no checkpoint was passed
// since the process started.
bool respawn_pose_stored() {
    const engine::Quat& q = GameController::reSpawnRot;
    // The squared length is 1 for a unit rotation and 0 for the initial value; 0.5 separates the
    // two without an exact comparison.
    return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 0.5f;
}

engine::anim::Animator* animator_of(Object* o) { return o ? o->get_component<engine::anim::Animator>() : nullptr; }

}  // namespace

// Null for an index outside the list, so callers test the result before use.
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

// The flag sits in an engine service, not in this component, so it stays set until someone clears
// it; CountDown and on_destroy both do.
void GameController::hold_player_input(bool held) {
    if (auto* controls = engine().service<engine::input::DrivingControls>()) controls->set_held(held);
}

void GameController::on_create() {
    instance.set(*this);

    // An index left by an older store, or by hand, must not pick outside the scene's arrays.
    selected_car_ = clamp_stored_index(read(keys::SelectedCar), player.size(), keys::SelectedCar.name, *this);
    // The corrected index is stored, so later reads of the key agree with selected_car_. A
    // negative result is not written.
    if (selected_car_ >= 0 && selected_car_ != read(keys::SelectedCar)) write(keys::SelectedCar, selected_car_);
    current_level_ = clamp_stored_index(read(keys::CurrentLevel), Levels.size(), keys::CurrentLevel.name, *this);
    if (current_level_ >= 0 && current_level_ != read(keys::CurrentLevel))
        write(keys::CurrentLevel, current_level_);
    // Read once here, because on_start clears the key.
    const bool resumed = read(keys::ReSpawn) != 0;
    // A resumed level has no intro and no count-down: the car is the player's from the first frame.
    hold_player_input(!resumed);

    // Hides all cars before showing the chosen one, so whatever the scene was saved with, one car
    // is left on.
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

    // The scene before may have been left paused or in the slow motion of a destroyed car.
    engine().set_time_scale(1.0f);
    set_hud(false);
    if (coinsText) coinsText->set_text(std::to_string(read(keys::TotalCash)));
    // Must come before SetMobileController, which does nothing until carController is set.
    findCarController();
    SetMobileController(read(keys::control));
    engine::audio::set_master_volume(engine(), read(keys::Volume));
    SetSlider();
    write(keys::gun, 1);
    // Levels are stored from 0 and shown from 1.
    if (levelNo) levelNo->set_text(std::to_string(read(keys::CurrentLevel) + 1));
    if (auto* vc = selected_car() ? selected_car()->get_component<pkg::vehicle::VehicleController>() : nullptr)
        vc->set_nitrous(false);

    switch (current_level_) {
    case 0:
        // The resumed cases leave here without a count-down; on_start then shows the HUD.
        if (resumed) return;
        if (read(keys::IntroSeen) != 0) {
            // Played once already: a replay opens on the count-down.
            set_active(girl, false);
            set_car_animator(false);
            start_count_down();
            play_clip(go);
            break;
        }
        // Written as the intro starts, so one that is skipped or left counts as seen too.
        write(keys::IntroSeen, 1);
        intro_playing_ = true;
        if (auto* a = animator_of(girl.get())) a->set_integer("girl", 2);
        set_car_animator(true);
        // Starts a chain of calls: startgirl12 at 11 s, gomusic at 18 s, startgirlgo at 22 s and
        // girlrotationoff at 24.2 s. skip_intro has to cancel each of them.
        call_later("startgirl12", 11.0);
        break;
    case 2:
        if (resumed) return;
        call_later("heliparent", 1.0);
        // Parented, the car is carried: its controller holds the chassis kinematic until released.
        if (Object* car = selected_car(); car && helicopterlvl3) car->set_parent(helicopterlvl3.get(), true);
        // Lets the car go 11 s after heliparent has run; the count-down starts from there.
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
    if (read(keys::ReSpawn) != 0) {
        set_hud(true);
        // The key is good for one start: left set, the next plain start of a level would count as
        // resumed.
        write(keys::ReSpawn, 0);
        tell_escort_to_start_at_checkpoint();
    }
    // Cleared for each run, since fail offers the respawn panel when it is set.
    write(keys::CheckPoint, 0);
}

void GameController::on_destroy() {
    // Leaving during an intro or the count-down must not leave the next scene's car without controls.
    hold_player_input(false);
}

void GameController::tell_escort_to_start_at_checkpoint() {
    // The helicopter escort belongs to the set-piece module; a level without one needs nothing here.
    if (auto* escort = engine().find_component<CheckpointEscort>()) escort->start_at_checkpoint();
}

namespace {
// A key, a mouse button or a finger, or a gamepad button went down this frame.
bool anything_pressed(const engine::input::InputState& in) {
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code)
        if (in.key_pressed(static_cast<SDL_Scancode>(code))) return true;
    if (in.pointer_pressed_this_frame()) return true;
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        if (in.gamepad_button_pressed(static_cast<SDL_GameControllerButton>(b))) return true;
    return false;
}
}  // namespace

void GameController::skip_intro() {
    // Set only by the first level's intro and cleared by gomusic, so a skip can't start a second
    // count-down.
    if (!intro_playing_) return;
    intro_playing_ = false;
    cancel_calls("startgirl12");
    // Left pending, gomusic would start another count-down and startgirlgo would bring the second
    // figure into the race.
    cancel_calls("gomusic");
    cancel_calls("startgirlgo");
    cancel_calls("girlrotationoff");
    if (girl)
        if (auto* f = girl->get_component<pkg::path::PathFollower>()) f->set_enabled(false);
    set_active(girl, false);
    set_active(girl1, false);
    // The animator goes off before the car is placed, so it can't move the car away from the spawn
    // point again.
    set_car_animator(false);
    SetPlayerPosition();
    start_count_down();
    play_clip(go);
}

void GameController::on_update() {
    if (intro_playing_)
        if (auto* source = engine().service<engine::input::InputSource>(); source && anything_pressed(source->state()))
            skip_intro();
    // isFail makes the destruction below happen once. Without a health slider the car can't be
    // destroyed here.
    if (isFail || !healthSlider || healthSlider->value() > 0.0f) return;
    isFail = true;
    engine().set_time_scale(k_destroyed_time_scale);
    play_clip(blast);

    Object* car = selected_car();
    // Wrecks share the cars' index: entry i of destroyedplayers belongs to entry i of player.
    Object* wreck = entry(destroyedplayers, selected_car_, "destroyedplayers", *this);
    if (car && wreck) {
        const engine::Vec3 at = car->position();
        const engine::Quat rot = car->rotation();
        // A wreck with a rigid body is moved through it, otherwise through the object; either way
        // it has the car's pose before it is shown.
        if (auto* rb = wreck->get_component<engine::physics::Rigidbody>()) rb->set_pose(at, rot);
        else wreck->set_pose(at, rot);
        wreck->set_active(true);
        if (auto* cam = wreck->get_component_in_children<engine::render::Camera>(true)) {
            // Replaces the camera set in the scene with the wreck's own, if it has one.
            destroyedcam = &cam->object();
            destroyedcam->set_active(true);
        }
    }
    set_active(carCamera, false);
    call_later("dest", 0.0);
    if (wreck) {
        if (auto* rb = wreck->get_component<engine::physics::Rigidbody>())
            rb->add_impulse(engine::Vec3(0.0f, k_wreck_lift_impulse, 0.0f));
        // Detached, the first child no longer moves with the wreck.
        if (Object* first = wreck->child(0)) first->set_parent(nullptr, true);
    }
    // The delay is scaled with the slowed clock: at a time scale of 0.5, a 3 s delay is passed as
    // 1.5 s, so counted in game time it still lasts 3 real seconds.
    call_later("fail", engine().time_scale() * k_fail_panel_delay);
}

// Keeps the handle so that the count-down that finishes first can stop the others.
void GameController::start_count_down() { count_downs_.push_back(start_routine(CountDown())); }

// With four signs, GO shows and the controls are released after 0.2 + 1.8 + 1.8 + 1.5 = 5.3 s, and
// the HUD comes on at 7.8 s. With fewer signs the last one there plays the part of GO.
engine::Routine GameController::CountDown() {
    static constexpr double k_sign_seconds[] = {1.8, 1.8, 1.5, 2.5};
    co_await engine::wait_seconds(0.2);
    const size_t signs = std::min<size_t>(counterTexts.size(), 4);
    for (size_t i = 0; i < signs; ++i) {
        if (i > 0) set_active(counterTexts[i - 1], false);
        set_active(counterTexts[i], true);
        // The last sign is GO: the car is the player's as it shows, not when it goes.
        if (i + 1 == signs) hold_player_input(false);
        co_await engine::wait_seconds(k_sign_seconds[i]);
    }
    if (!counterTexts.empty()) set_active(counterTexts[std::min<size_t>(counterTexts.size(), 4) - 1], false);
    set_hud(true);
    // Needed when there are no signs: the loop that releases the controls never runs then.
    hold_player_input(false);
    // Ends this count-down and any other still running, but never a scene load that Home or Next
    // started meanwhile: that load must complete.
    const std::vector<engine::RoutineHandle> count_downs = std::move(count_downs_);
    count_downs_.clear();
    // This routine's own handle is in the list too, so put no work after this loop.
    for (engine::RoutineHandle h : count_downs) stop_routine(h);
}

// The name is taken by value: the coroutine outlives the call, and a reference to the caller's
// temporary string would dangle.
engine::Routine GameController::LoadScene(std::string name) {
    co_await engine::next_frame();
    auto load = engine().load_scene_async(name);
    if (!load) co_return;
    load->set_allow_activation(false);
    while (!load->is_done()) {
        // The new scene is let in only when the load is nearly done and the loading bar is full,
        // so loadingImg must be set and something else must fill it.
        if (load->progress() >= 0.9f && loadingImg && loadingImg->fill_amount() > 0.999f)
            load->set_allow_activation(true);
        co_await engine::next_frame();
    }
}

void GameController::SetMobileController(int index) {
    // An index outside 0 to 3 is ignored and leaves the present control type in place.
    if (index < 0 || index > 3) return;
    if (carController) carController->set_mobile_control_type(index);
}

void GameController::SetSlider() {
    // Without notifying: showing the stored volume is not a change to store again.
    if (voulmeSlider) voulmeSlider->set_value_without_notify(read(keys::Volume));
}

void GameController::SoundSetting() {
    if (!require(voulmeSlider, "voulmeSlider", *this)) return;
    const float v = voulmeSlider->value();
    engine::audio::set_master_volume(engine(), v);
    write(keys::Volume, v);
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
    // Has to come before the new LoadScene, which it would otherwise stop as well. The count-down
    // handles are stale after it, so they are dropped.
    stop_all_routines();
    count_downs_.clear();
    start_routine(LoadScene("GamePlay"));
}

void GameController::NextBUtton() {
    engine().set_time_scale(1.0f);
    set_active(loadingPanel, true);
    NextLevel_Click();
}

void GameController::NextLevel_Click() {
    const int level = read(keys::CurrentLevel);
    if (level <= k_last_level - 1) {
        // Stored before the load, because the next scene's on_create reads the level from this
        // key.
        write(keys::CurrentLevel, level + 1);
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
    // Moves nothing unless both the car and the level's spawn point are there.
    if (car && spawn) place_car(*car, spawn->position(), spawn->rotation());
}

void GameController::LevelCompleteMethod() {
    const int unlocked = read(keys::UnlockLevel);
    // Unlocks one more only from the furthest level: with 3 stored, finishing level index 3 stores
    // 4, while replaying index 1 changes nothing.
    if (read(keys::CurrentLevel) >= unlocked) write(keys::UnlockLevel, unlocked + 1);
}

void GameController::findCarController() {
    carController = engine().find_component<pkg::vehicle::VehicleController>();
}

void GameController::RestCar() {
    if (carController) carController->reset();
}

void GameController::StartEngine() {
    if (!require(carController, "carController", *this)) return;
    // Fuel goes in first, so the engine is never started here on what was left in the tank.
    carController->set_fuel(k_fuel_on_start);
    carController->start_engine();
}

void GameController::AddCoins(int coins) {
    write(keys::TotalCash, add_coins_saturating(read(keys::TotalCash), coins));
    // Reads the balance back from the store, so the text shows what was saved.
    ShowCoins();
}

void GameController::ShowCoins() {
    Toatalcoins = read(keys::TotalCash);
    if (coinsText) coinsText->set_text(std::to_string(Toatalcoins));
}

void GameController::GetExtraTime() { engine().set_time_scale(0.0f); }

void GameController::Back_GetExtraTime() { engine().set_time_scale(1.0f); }

void GameController::dest() {
    if (Object* car = selected_car()) car->set_active(false);
}

void GameController::fail() {
    // The key was cleared in on_start, so it is set only if a checkpoint was passed during this
    // run.
    if (read(keys::CheckPoint) != 0) set_active(RespawnPanel, true);
    else set_active(levelFailPanel, true);
    set_hud(false);
}

void GameController::OpenPromotedGame() {
    std::string url;
    if (auto* loader = engine().service<engine::io::ContentLoader>()) {
        engine::guarded(&object(), [&] {
            const auto cfg = loader->read("config/game.json");
            // A missing entry gives an empty string, which ends in the warning below just as a
            // missing loader does.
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
    // The intro's camera rides with the helicopter, behind and beside it, so the helicopter and
    // the car under it fill the shot all the way down the road instead of shrinking to a speck.
    if (helicam && helicop) {
        // Parent first, then offset, then aim: the offset is relative to the helicopter, and the
        // aim depends on where the camera ends up.
        helicam->set_parent(helicop.get(), false);
        helicam->set_local_position(k_heli_camera_offset);
        helicam->look_at(helicop->transform_point(k_heli_camera_aim));
    }
}

void GameController::heliunparent() {
    if (Object* car = selected_car()) car->set_parent(nullptr, true);
    if (auto* a = animator_of(helicop.get())) a->set_enabled(false);
    set_active(helicam, false);
    // The controls stay held after the car is let go; this count-down releases them.
    start_count_down();
}

void GameController::startgirl12() {
    if (auto* a = animator_of(girl.get())) a->set_integer("girl", 0);
    if (girl)
        if (auto* f = girl->get_component<pkg::path::PathFollower>()) f->set_enabled(true);
    set_car_animator(false);
    if (read(keys::ReSpawn) == 0) {
        // The count-down starts 4 s before startgirlgo swaps the figures, so the two overlap.
        call_later("gomusic", 7.0);
        call_later("startgirlgo", 11.0);
    }
}

void GameController::gomusic() {
    // From here a key press no longer skips anything, as the count-down is already starting.
    intro_playing_ = false;
    if (read(keys::ReSpawn) != 0) return;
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
    // The spin of the second figure belongs to the props module.
    if (!girl1) return;
    if (auto* spin = girl1->get_component<StoppableSpin>()) spin->stop_spin();
}

// The names used as strings with call_later and cancel_calls, such as "dest", "fail" and
// "gomusic", are registered here as methods. Renaming one means changing the method, its entry
// here and those strings together, as well as any content file that uses the name.
void GameController::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(player)
        .HR_FIELD(destroyedplayers)
        .HR_FIELD(Levels_SpawnPoints)
        .HR_FIELD(destroyedcam)
        .HR_FIELD(Levels)
        .HR_FIELD(carCamera)
        .HR_FIELD(pausePanel)
        .HR_FIELD(settingPanel)
        .HR_FIELD(loadingPanel)
        .HR_FIELD(loadingImg)
        .HR_FIELD(gamePlayUI)
        .HR_FIELD(voulmeSlider)
        .HR_FIELD(coinsText)
        .HR_FIELD(counterTexts)
        .HR_FIELD(RespawnPanel)
        .HR_FIELD(levelFailPanel)
        .HR_FIELD(checkPointText)
        .HR_FIELD(LevelComplete)
        .HR_FIELD(healthSlider)
        .HR_FIELD(CheckPointUI)
        .HR_FIELD(WinParticle)
        .HR_FIELD(levelNo)
        .HR_FIELD(girl)
        .HR_FIELD(girl1)
        .HR_FIELD(helicopterlvl3)
        .HR_FIELD(helicop)
        .HR_FIELD(helicam)
        .HR_FIELD(othersounds)
        .HR_FIELD(blast)
        .HR_FIELD(colision)
        .HR_FIELD(go)
        .HR_FIELD(pickupobj)
        .HR_FIELD(isFail)
        .HR_METHOD(SetMobileController)
        .HR_METHOD(SetSlider)
        .HR_METHOD(SoundSetting)
        .HR_METHOD(SettingMethod)
        .HR_METHOD(CloseSettingMethod)
        .HR_METHOD(PuseMethod)
        .HR_METHOD(ResumeButton)
        .HR_METHOD(HomeButton)
        .HR_METHOD(ReplayBUtton)
        .HR_METHOD(NextBUtton)
        .HR_METHOD(NextLevel_Click)
        .HR_METHOD(loadnext)
        .HR_METHOD(loadhome)
        .HR_METHOD(Set_Levels)
        .HR_METHOD(SetPlayerPosition)
        .HR_METHOD(LevelCompleteMethod)
        .HR_METHOD(findCarController)
        .HR_METHOD(RestCar)
        .HR_METHOD(StartEngine)
        .HR_METHOD(AddCoins)
        .HR_METHOD(ShowCoins)
        .HR_METHOD(GetExtraTime)
        .HR_METHOD(Back_GetExtraTime)
        .HR_METHOD(dest)
        .HR_METHOD(fail)
        .HR_METHOD(OpenPromotedGame)
        .HR_METHOD(heliparent)
        .HR_METHOD(heliunparent)
        .HR_METHOD(startgirl12)
        .HR_METHOD(gomusic)
        .HR_METHOD(startgirlgo)
        .HR_METHOD(girlrotationoff)
        .HR_METHOD(skip_intro);
}

}  // namespace game
