// The car's own events: water, traffic and people fail the level, the world's edge puts the car back
// on the course, every hit is felt on the HUD, arrows are picked away, and the parking triggers run
// the pick-up and drop-off steps of the mode stages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace engine::ui {
// Holds the car's side of a mode stage: scene objects filled in from content, the flags of the
// last parking trigger and the delays between steps. Contacts come in through the trigger and
// collision handlers. Later steps are called by name after a delay, so they work from members and
// the stored mode, not from arguments. Each per-level list is indexed by the stored level of its
// own mode.
class Image;
}
namespace engine::anim {
class Animator;
}
namespace engine::audio {
class AudioListener;
}

namespace game {

class GameController;

// Writes why the level failed into the fail panel's "Box/Reason" text, where the panel has one.
void show_fail_reason(engine::Object* fail_panel, std::string_view reason);

class PlayerController : public engine::Component {
    HR_COMPONENT(PlayerController)
public:
    static constexpr double k_fail_delay = 2.0;
    static constexpr double k_cash_panel_delay = 5.0;
    // Slightly longer than the cash panel delay: at a point with both flags the panel opens 0.2 s
    // before the car is released.
    static constexpr double k_drop_point_delay = 5.2;
    static constexpr int k_vibration_ms = 400;
    // Training levels from this one on have a passenger to pick up.
    static constexpr int k_first_passenger_training_level = 4;

    engine::ComponentRef<engine::ui::Image> slider;
    engine::ObjectRef levelComplete;
    engine::ObjectRef LevelFail;
    // CarInAnimation shows the current level's entry here and hides the one at the same index in
    // the lists below, so level 2 uses entry 2 of both.
    std::vector<engine::ObjectRef> passengers_TrainigMode, passengers_CarrierMode, passengers_TimeTrail;
    std::vector<engine::ObjectRef> passengers_TrainigMode_hide, passengers_CarrierMode_Hide, passengers_TimeTrail_hide;
    std::vector<engine::ObjectRef> passengers_CarrierMode_DropPoint, passengers_TimeTrail_DropPoint;
    std::vector<engine::ObjectRef> pickPointsCarrierMode, DropPointsCarrierMode;
    std::vector<engine::ObjectRef> pickPointsTimeTrailMode, DropPointsTimeTrailMode;
    engine::ObjectRef LastCamera;
    engine::ObjectRef carDoorLeft;
    engine::ObjectRef ScreenBlack;
    // Copied from the trigger's ParkingInOutChecker on parking and read by CarIn about 1.8 s
    // later.
    bool carInPoint = false;
    bool isCompletePoint = false;
    // Serves only as a source: its controller is copied onto the door's own animator for the
    // drop-off.
    engine::ComponentRef<engine::anim::Animator> carDoorOpenAnimator;
    engine::ObjectRef cashPanel;
    engine::ObjectRef sounds;
    engine::ComponentRef<engine::audio::AudioListener> cameraAudioListner;

    void on_start() override;
    void on_trigger_enter(const engine::Contact& c) override;
    void on_trigger_exit(const engine::Contact& c) override;
    void on_collision_enter(const engine::Contact& c) override;

    void LevelCompleted();
    void LevelFailMethod();
    void WaitForLevelFail();
    // The car left the land (a trigger tagged "offcourse" at the world's edge): put back on the course
    // by the HUD's CarRecovery; with none active, fails as water does.
    void OffCourse();
    void WaitForLevelComplete();
    void waitForCashPanel();
    void CarInAnimation();
    void GoForDropPoint();
    void CarOutAnimationFinal();
    void ParkingSlider(bool value);
    void ScreenBlackMethod(bool value);
    void Park_Car();

private:
    engine::Routine CarIn();
    void vibrate();
    void set_door_animator(bool enabled);

    GameController* gameController = nullptr;
    std::string fail_reason_;
};

}  // namespace game
