// The level controller of the gameplay scene: sets up the chosen level and car, runs the intros and
// the count-down, the HUD, pause and settings, the destroyed-car sequence, the scene navigation
// behind the loading bar, the coin balance and the unlock rule.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"
#include "engine/core/single_instance.h"

namespace engine::ui {
class Image;
class Slider;
class Text;
}  // namespace engine::ui
namespace engine::audio {
class AudioSource;
}
namespace pkg::vehicle {
class VehicleController;
}

namespace game {

class GameController : public engine::Component {
    HR_COMPONENT(GameController)
public:
    static constexpr double k_fail_panel_delay = 3.0;  // times the time scale: 0.6 s of game time at 0.2
    static constexpr float k_destroyed_time_scale = 0.2f;
    static constexpr float k_pause_time_scale = 0.0001f;
    // Level 3's intro camera, in the helicopter's frame: where it rides and the point between the
    // helicopter and the car it carries that it looks at.
    static constexpr engine::Vec3 k_heli_camera_offset{-3.0f, 3.0f, -14.0f};
    static constexpr engine::Vec3 k_heli_camera_aim{0.0f, -0.6f, 1.0f};
    static constexpr float k_wreck_lift_impulse = 10000.0f;
    static constexpr float k_fuel_on_start = 60.0f;
    static constexpr int k_last_level = 29;

    // The controller of the loaded gameplay scene.
    static inline engine::SingleInstance<GameController> instance;
    // The respawn pose: process-wide, kept across scene loads, never stored.
    static engine::Vec3 reSpawnPos;
    static engine::Quat reSpawnRot;

    std::vector<engine::ObjectRef> player;
    std::vector<engine::ObjectRef> destroyedplayers;
    std::vector<engine::ObjectRef> Levels_SpawnPoints;
    engine::ObjectRef destroyedcam;
    std::vector<engine::ObjectRef> Levels;
    engine::ObjectRef carCamera;
    engine::ObjectRef pausePanel, settingPanel, loadingPanel;
    engine::ComponentRef<engine::ui::Image> loadingImg;
    engine::ObjectRef gamePlayUI;
    engine::ComponentRef<engine::ui::Slider> voulmeSlider;
    engine::ComponentRef<engine::ui::Text> coinsText;
    std::vector<engine::ObjectRef> counterTexts;
    engine::ObjectRef RespawnPanel;
    engine::ObjectRef levelFailPanel;
    engine::ObjectRef checkPointText;
    engine::ObjectRef LevelComplete;
    engine::ComponentRef<engine::ui::Slider> healthSlider;
    engine::ObjectRef CheckPointUI;
    engine::ObjectRef WinParticle;
    engine::ComponentRef<engine::ui::Text> levelNo;
    engine::ObjectRef girl, girl1;
    engine::ObjectRef helicopterlvl3;
    engine::ObjectRef helicop;
    engine::ObjectRef helicam;
    engine::ComponentRef<engine::audio::AudioSource> othersounds;
    std::string blast = "blast", colision = "colision", go = "go", pickupobj = "pickup";
    bool isFail = false;

    void on_create() override;
    void on_start() override;
    void on_destroy() override;
    void on_update() override;

    // Buttons, sliders and delayed calls.
    void SetMobileController(int index);
    void SetSlider();
    void SoundSetting();
    void SettingMethod();
    void CloseSettingMethod();
    void PuseMethod();
    void ResumeButton();
    void HomeButton();
    void ReplayBUtton();
    void NextBUtton();
    void NextLevel_Click();
    void loadnext();
    void loadhome();
    void Set_Levels();
    void SetPlayerPosition();
    void LevelCompleteMethod();
    void findCarController();
    void RestCar();
    void StartEngine();
    void AddCoins(int coins);
    void ShowCoins();
    void GetExtraTime();
    void Back_GetExtraTime();
    void dest();
    void fail();
    void OpenPromotedGame();
    void heliparent();
    void heliunparent();
    void startgirl12();
    void gomusic();
    void startgirlgo();
    void girlrotationoff();
    // The level-1 opening: any key, button or tap during it goes straight to the count-down.
    void skip_intro();
    bool intro_playing() const { return intro_playing_; }

    // The selected car's object, or nullptr.
    engine::Object* selected_car() const;
    pkg::vehicle::VehicleController* car_controller() const;
    int total_coins_shown() const { return Toatalcoins; }
    // Plays a clip once on `othersounds`.
    void play_clip(const std::string& clip);
    void set_hud(bool on);

private:
    bool intro_playing_ = false;
    engine::Routine CountDown();
    engine::Routine LoadScene(std::string name);
    void set_car_animator(bool enabled);
    // The intros are cut scenes and the count-down is a count-down: the player's controls drive
    // nothing until GO.
    void hold_player_input(bool held);
    void start_count_down();
    void tell_escort_to_start_at_checkpoint();

    engine::ComponentRef<pkg::vehicle::VehicleController> carController;
    std::vector<engine::RoutineHandle> count_downs_;  // running count-downs, which end each other
    int Toatalcoins = 0;
    int current_level_ = 0;
    int selected_car_ = 0;
};

}  // namespace game
