// The glide covers a share of the remaining distance each frame, so it eases out towards point2.
#include "game/setpieces/lerping.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "game/setpieces/setpiece_support.h"
#include "packages/vehicle/vehicle_controller.h"

namespace game {

bool lerping::islerping = false;

void lerping::on_start() {
    // The flag is static and outlives the components of a level, so a glide begun earlier would
    // otherwise carry over into this one.
    islerping = false;
    if (!followcamera)
        if (auto* fc = engine().find_component<pkg::vehicle::FollowCamera>(true)) followcamera = &fc->object();
}

bool lerping::cameras_ready() {
    // Repeats the lookup from on_start in case no follow camera was found then. True means both
    // cameras are set, so callers can dereference them without further tests.
    if (!followcamera)
        if (auto* fc = engine().find_component<pkg::vehicle::FollowCamera>(true)) followcamera = &fc->object();
    if (followcamera && carcamera) return true;
    faults_.report_empty(*this, !followcamera ? "followcamera" : "carcamera");
    return false;
}

void lerping::on_update() {
    if (!islerping || !carcamera || !point2) return;
    // The frame time itself is the share of the distance covered: at 0.02 s and 50 units away the
    // camera moves 1 unit. Capping it at 1 keeps a long frame from overshooting point2.
    const float t = std::clamp(time().delta_time, 0.0f, 1.0f);
    const engine::Vec3 from = carcamera->position();
    carcamera->set_position(from + (point2->position() - from) * t);
}

void lerping::on_trigger_enter(const engine::Contact& c) {
    if (c.other && c.other->compare_tag("Playercar")) {
        islerping = true;
        engine().set_time_scale(k_slow_time_scale);
        if (cameras_ready()) {
            // Copied before the switch, so the glide starts from the chase camera's view.
            carcamera->set_position(followcamera->position());
            followcamera->set_active(false);
            carcamera->set_active(true);
        }
    }
    call_later("slowcancel", k_slow_seconds);
}

void lerping::slowcancel() {
    // Comes before the camera check, so a missing camera cannot leave the game in slow motion.
    engine().set_time_scale(1.0f);
    if (!cameras_ready()) return;
    followcamera->set_active(true);
    carcamera->set_active(false);
}

void lerping::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(followcamera)
        .HR_FIELD(carcamera)
        .HR_FIELD(point2)
        .HR_METHOD(slowcancel);
}

}  // namespace game
