// Failures the car runs into, and the parking, pick-up and drop-off steps of the mode stages.
#include "game/play/PlayerController.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_components.h"
#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/device/device_services.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/play/CarRecovery.h"
#include "game/play/DrivingHud.h"
#include "game/play/car_body.h"
#include "game/play/GameController.h"
#include "game/play/ParkingInOutChecker.h"
#include "game/play/play_support.h"
#include "game/play/Timer1.h"
#include "game/state/prefs.h"
#include "packages/vehicle/surface.h"
#include "packages/vehicle/vehicle_controller.h"

namespace game {

namespace {

// Turns what the car touches into level events. Water, traffic and people lead, after a delay, to
// the fail panel, while the world's edge first tries to put the car back. A parking trigger
// freezes the car, copies its two flags where a passenger is involved and calls LevelCompleted,
// which goes straight to the cash panel or runs CarIn behind a black screen. CarIn then picks
// boarding or the final drop-off, and after boarding in modes 2 and 3 GoForDropPoint hands the car
// back. The stored mode chooses which level key indexes the passenger and point lists.
int mode() { return read(keys::Mode); }

// An index outside the list gives no object from entry, which logs the field name passed in, so a
// level without an entry skips this step and the rest of the sequence goes on.
void show(const std::vector<engine::ObjectRef>& list, const char* field, int index, bool on,
          const engine::Component& who) {
    if (engine::Object* o = entry(list, index, field, who)) o->set_active(on);
}

}  // namespace

void PlayerController::on_start() {
    gameController = engine().find_component<GameController>();
    // Fail is 1 only once WaitForLevelFail has run. While it is 1, LevelFailMethod and OffCourse
    // do nothing, so a value left from an earlier level must be cleared here.
    write(keys::Fail, 0);
}

void PlayerController::on_trigger_enter(const engine::Contact& c) {
    if (!c.other) return;
    engine::Object& other = *c.other;
    if (other.compare_tag("offcourse")) OffCourse();
    if (other.compare_tag("water")) {
        fail_reason_ = "Into the water";
        if (auto* cam = engine().find_component<pkg::vehicle::FollowCamera>()) cam->set_enabled(false);
        if (gameController) gameController->set_hud(false);
        // Goes straight to WaitForLevelFail and not through LevelFailMethod, so the car is not
        // frozen: it keeps moving for the 2 seconds while the follow camera is switched off.
        call_later("WaitForLevelFail", k_fail_delay);
    }
    if (other.compare_tag("arrow")) other.set_active(false);
    if (other.compare_tag("park_collider")) {
        Park_Car();
        const int m = mode();
        // Uses the same threshold as LevelCompleted, so the flags are copied in just the cases
        // where CarIn will read them. Training level 3 skips the copy and level 4 makes it.
        const bool copies = m == 2 || m == 3 ||
                            (m == 1 && read(keys::CurrentLevel_TrainingMode) >= k_first_passenger_training_level);
        if (copies) {
            if (auto* checker = other.get_component<ParkingInOutChecker>()) {
                // Must be copied before LevelCompleted: CarIn reads these members 1.8 seconds
                // later, not the trigger itself.
                carInPoint = checker->isCarInPoint;
                isCompletePoint = checker->isLevelCompletePoint;
            } else {
                spdlog::error("{}: parking trigger {} has no ParkingInOutChecker", describe(), other.path());
            }
        }
        // Stays off, like the freeze from Park_Car, until GoForDropPoint reverses both.
        set_car_box_collider(object(), false);
        LevelCompleted();
    }
}

void PlayerController::on_trigger_exit(const engine::Contact& c) {
    if (!c.other || !c.other->compare_tag("park_collider")) return;
    if (slider) slider->set_fill_amount(0.0f);
    ParkingSlider(false);
}

void PlayerController::on_collision_enter(const engine::Contact& c) {
    if (!c.other) return;
    const engine::Object& other = *c.other;
    // Every hit is felt, scaled by its impulse; what costs health is the set pieces' business.
    if (auto* hud = engine().find_component<DrivingHud>(); hud && hud->is_active_and_enabled()) {
        // A body with no surface counts as road here: the last argument to Hit is true only when a
        // surface was found and it is not road.
        const auto* surface = pkg::vehicle::find_surface(&other);
        hud->Hit(glm::length(c.impulse), c.point, surface && !surface->is_road());
    }
    if (other.compare_tag("trafic")) {
        // The first two training levels forgive traffic.
        if (mode() != 1 || read(keys::CurrentLevel_TrainingMode) > 1) {
            fail_reason_ = "Hit by traffic";
            vibrate();
            LevelFailMethod();
        }
    } else if (other.compare_tag("public") || other.compare_tag("Human")) {
        fail_reason_ = "You hit a person";
        vibrate();
        LevelFailMethod();
    }
}

void PlayerController::vibrate() {
    if (auto* device = engine().service<engine::device::DeviceServices>()) device->vibrate(k_vibration_ms);
}

// Freezes the car and hides the HUD at once, but leaves the panel to WaitForLevelFail 2 seconds
// later. The reason text is read only then, so the collision handler sets fail_reason_ before
// calling this.
void PlayerController::LevelFailMethod() {
    if (read(keys::Fail) == 1) return;
    Park_Car();
    if (gameController) gameController->set_hud(false);
    call_later("WaitForLevelFail", k_fail_delay);
}

void PlayerController::OffCourse() {
    // The world's edge is no failure: the car goes back onto the course behind it. Only where nothing
    // can put it back (no HUD up) does it end the level as water does.
    if (auto* recovery = engine().find_component<CarRecovery>(); recovery && recovery->is_active_and_enabled()) {
        recovery->ResetCar();
        return;
    }
    // The edge and the void below it are several triggers: one fail however many the car meets.
    if (is_call_pending("WaitForLevelFail") || read(keys::Fail) == 1) return;
    // Set after the guard above, so a failure already waiting keeps its own reason, such as "Into
    // the water".
    fail_reason_ = "Off the course";
    if (auto* cam = engine().find_component<pkg::vehicle::FollowCamera>()) cam->set_enabled(false);
    if (gameController) gameController->set_hud(false);
    call_later("WaitForLevelFail", k_fail_delay);
}

void PlayerController::WaitForLevelFail() {
    write(keys::Fail, 1);
    // Filled in before the panel is switched on, so it opens with its text in place.
    show_fail_reason(LevelFail.get(), fail_reason_);
    set_active(LevelFail, true);
    if (cameraAudioListner) cameraAudioListner->set_enabled(false);
}

// Expects the car to be parked already, as on_trigger_enter does; nothing here freezes it.
void PlayerController::LevelCompleted() {
    if (gameController) gameController->set_hud(false);
    ParkingSlider(false);
    if (slider) slider->set_fill_amount(0.0f);
    switch (mode()) {
    case 1:
        // Training levels below 4 have no passenger, so the cash panel opens at once with no black
        // screen or camera change.
        if (read(keys::CurrentLevel_TrainingMode) < k_first_passenger_training_level) {
            waitForCashPanel();
        } else {
            ScreenBlackMethod(true);
            start_routine(CarIn());
        }
        break;
    case 2:
    case 3:
        ScreenBlackMethod(true);
        start_routine(CarIn());
        break;
    default:
        break;  // no mode: the car stays parked and the HUD hidden
    }
}

// The caller has already blackened the screen. LastCamera comes on at 1.0 s, still hidden, and the
// view returns at 1.8 s. A cash panel therefore opens about 6.8 s after parking, and
// GoForDropPoint runs at about 7.0 s.
engine::Routine PlayerController::CarIn() {
    co_await engine::wait_seconds(1.0);
    set_active(LastCamera, true);
    co_await engine::wait_seconds(0.8);
    ScreenBlackMethod(false);
    // A pick-up has carInPoint set and a final drop-off only isCompletePoint. With neither set,
    // the routine ends here.
    if (carInPoint) {
        CarInAnimation();
        // Training has no drop-off leg: CarInAnimation schedules no GoForDropPoint in mode 1, so
        // there this flag alone leads on to the cash panel.
        if (isCompletePoint) call_later("waitForCashPanel", k_cash_panel_delay);
    } else if (isCompletePoint) {
        CarOutAnimationFinal();
        call_later("waitForCashPanel", k_cash_panel_delay);
    }
}

void PlayerController::set_door_animator(bool enabled) {
    if (!carDoorLeft) return;
    if (auto* a = carDoorLeft->get_component<engine::anim::Animator>()) a->set_enabled(enabled);
}

void PlayerController::CarInAnimation() {
    if (carDoorLeft) {
        // Reads the angles back first so that only y changes and the door keeps its x and z.
        engine::Vec3 e = carDoorLeft->local_euler();
        e.y = 90.0f;
        carDoorLeft->set_local_euler(e);
    }
    switch (mode()) {
    case 1: {
        const int i = read(keys::CurrentLevel_TrainingMode);
        // The two lists share the level index: the entry in the hide list goes off as its
        // counterpart comes on.
        show(passengers_TrainigMode_hide, "passengers_TrainigMode_hide", i, false, *this);
        show(passengers_TrainigMode, "passengers_TrainigMode", i, true, *this);
        set_door_animator(true);
        break;
    }
    case 2: {
        const int i = read(keys::CurrentLevel_CarrierMode);
        show(passengers_CarrierMode_Hide, "passengers_CarrierMode_Hide", i, false, *this);
        show(passengers_CarrierMode, "passengers_CarrierMode", i, true, *this);
        set_door_animator(true);
        // Gives the boarding scene 5.2 seconds before the player gets the car back.
        call_later("GoForDropPoint", k_drop_point_delay);
        break;
    }
    case 3: {
        const int i = read(keys::CurrentLevel_TimeTrail);
        show(passengers_TimeTrail_hide, "passengers_TimeTrail_hide", i, false, *this);
        show(passengers_TimeTrail, "passengers_TimeTrail", i, true, *this);
        set_door_animator(true);
        call_later("GoForDropPoint", k_drop_point_delay);
        break;
    }
    default:
        break;
    }
}

// Ends the pick-up scene. The camera and HUD are restored in every mode, but the door, the points
// and the car itself are handled only in modes 2 and 3.
void PlayerController::GoForDropPoint() {
    set_active(LastCamera, false);
    if (gameController) gameController->set_hud(true);
    const int m = mode();
    if (m != 2 && m != 3) return;
    const int i = read(m == 2 ? keys::CurrentLevel_CarrierMode : keys::CurrentLevel_TimeTrail);
    set_door_animator(false);
    if (m == 2) {
        // The same level index closes the pick-up point and opens its drop-off point.
        show(pickPointsCarrierMode, "pickPointsCarrierMode", i, false, *this);
        show(DropPointsCarrierMode, "DropPointsCarrierMode", i, true, *this);
    } else {
        show(pickPointsTimeTrailMode, "pickPointsTimeTrailMode", i, false, *this);
        show(DropPointsTimeTrailMode, "DropPointsTimeTrailMode", i, true, *this);
    }
    set_car_box_collider(object(), true);
    // The only release of the freeze in this class, so a path that parks the car without reaching
    // this line leaves it standing.
    set_car_frozen(object(), false);
}

// Training returns without changes, since its levels have no drop-off passengers.
void PlayerController::CarOutAnimationFinal() {
    const int m = mode();
    if (m != 2 && m != 3) return;
    if (m == 2) {
        const int i = read(keys::CurrentLevel_CarrierMode);
        show(passengers_CarrierMode, "passengers_CarrierMode", i, false, *this);
        show(passengers_CarrierMode_DropPoint, "passengers_CarrierMode_DropPoint", i, true, *this);
    } else {
        const int i = read(keys::CurrentLevel_TimeTrail);
        show(passengers_TimeTrail, "passengers_TimeTrail", i, true, *this);
        show(passengers_TimeTrail_DropPoint, "passengers_TimeTrail_DropPoint", i, true, *this);
    }
    set_door_animator(true);
    // The door keeps its own Animator and only takes over the controller of carDoorOpenAnimator.
    // If either reference is empty, the door plays what it already had.
    if (carDoorLeft && carDoorOpenAnimator)
        if (auto* a = carDoorLeft->get_component<engine::anim::Animator>()) a->copy_controller_from(*carDoorOpenAnimator);
}

void PlayerController::WaitForLevelComplete() {
    if (auto* timer = engine().find_component<Timer1>()) timer->isGameStarted = false;
    if (gameController) gameController->LevelCompleteMethod();
    set_active(levelComplete, true);
    if (cameraAudioListner) cameraAudioListner->set_enabled(false);
}

// Called directly for training levels without a passenger, otherwise by name 5 seconds after
// CarIn's choice.
void PlayerController::waitForCashPanel() {
    set_active(cashPanel, true);
    set_active(sounds, false);
}

// Switches the slider's whole object and leaves its fill alone, so callers that end parking also
// set the fill to 0.
void PlayerController::ParkingSlider(bool value) {
    if (slider) slider->object().set_active(value);
}

void PlayerController::ScreenBlackMethod(bool value) { set_active(ScreenBlack, value); }

// Makes the car's own Rigidbody kinematic, or disables its VehicleController when it has none.
void PlayerController::Park_Car() { set_car_frozen(object(), true); }

// call_later names its targets as strings, so renaming WaitForLevelFail, waitForCashPanel or
// GoForDropPoint means changing those strings as well as the entry here.
void PlayerController::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(slider)
        .HR_FIELD(levelComplete)
        .HR_FIELD(LevelFail)
        .HR_FIELD(passengers_TrainigMode)
        .HR_FIELD(passengers_CarrierMode)
        .HR_FIELD(passengers_TimeTrail)
        .HR_FIELD(passengers_TrainigMode_hide)
        .HR_FIELD(passengers_CarrierMode_Hide)
        .HR_FIELD(passengers_TimeTrail_hide)
        .HR_FIELD(passengers_CarrierMode_DropPoint)
        .HR_FIELD(passengers_TimeTrail_DropPoint)
        .HR_FIELD(pickPointsCarrierMode)
        .HR_FIELD(DropPointsCarrierMode)
        .HR_FIELD(pickPointsTimeTrailMode)
        .HR_FIELD(DropPointsTimeTrailMode)
        .HR_FIELD(LastCamera)
        .HR_FIELD(carDoorLeft)
        .HR_FIELD(ScreenBlack)
        .HR_FIELD(carInPoint)
        .HR_FIELD(isCompletePoint)
        .HR_FIELD(carDoorOpenAnimator)
        .HR_FIELD(cashPanel)
        .HR_FIELD(sounds)
        .HR_FIELD(cameraAudioListner)
        .HR_METHOD(LevelCompleted)
        .HR_METHOD(LevelFailMethod)
        .HR_METHOD(WaitForLevelFail)
        .HR_METHOD(WaitForLevelComplete)
        .HR_METHOD(waitForCashPanel)
        .HR_METHOD(CarInAnimation)
        .HR_METHOD(GoForDropPoint)
        .HR_METHOD(CarOutAnimationFinal)
        .HR_METHOD(ParkingSlider)
        .HR_METHOD(ScreenBlackMethod)
        .HR_METHOD(Park_Car);
}

// Shared with Respawn, which passes its own panel and reason. A missing panel, child or Text is
// skipped silently, so the panel still opens without a reason.
void show_fail_reason(engine::Object* fail_panel, std::string_view reason) {
    if (!fail_panel) return;
    if (engine::Object* o = fail_panel->find_descendant("Box/Reason"))
        if (auto* text = o->get_component<engine::ui::Text>()) text->set_text(std::string(reason));
}

}  // namespace game
