// Speedometer, off-road prompt and hit feedback.
#include "game/play/DrivingHud.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_components.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "engine/fx/particle_system.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "packages/vehicle/vehicle_controller.h"

namespace game {

namespace {

// Shows speed, off-road prompts and health loss, and turns collisions into camera shake, sound and
// particles. Hit takes one collision at a time and scales its effects by strength. on_update reads
// the first active car and the health slider, and rewrites the speed text and prompts only when
// they change. The health flash starts from a drop of the slider, not from Hit, so damage from
// other causes flashes too.
pkg::vehicle::VehicleController* active_car(const engine::Engine& e) {
    for (auto* c : e.find_components<pkg::vehicle::VehicleController>())
        if (c->is_active_and_enabled()) return c;
    return nullptr;
}

}  // namespace

// Linear between the two limits: 10750 N·s gives (10750 - 1500) / 18500 = 0.5. An infinite or NaN
// impulse gives 0, so Hit ignores it.
float DrivingHud::strength(float impulse) {
    if (!std::isfinite(impulse) || impulse <= k_light_impulse) return 0.0f;
    return std::clamp((impulse - k_light_impulse) / (k_heavy_impulse - k_light_impulse), 0.0f, 1.0f);
}

void DrivingHud::on_enable() {
    last_health_ = healthSlider ? healthSlider->value() : -1.0f;
    // No speed rounds to -1, so the next update writes the text even at 0 km/h.
    shown_speed_ = -1;
    if (roadPrompt) roadPrompt->set_active(false);
    if (resetHint) resetHint->set_active(false);
    off_road_for_ = 0.0f;
}

void DrivingHud::Hit(float impulse, const engine::Vec3& point, bool soft) {
    const float s = strength(impulse);
    if (s <= 0.0f) return;
    const double now = time().time;
    // A contact inside the gap is dropped whole, even if it is harder than the one before.
    if (now - last_hit_clock_ < k_hit_gap) return;
    last_hit_clock_ = now;
    last_strength_ = s;
    ++hits_;
    for (auto* cam : engine().find_components<pkg::vehicle::FollowCamera>()) cam->shake(k_max_shake * s, k_shake_time);
    if (auto* src = impactSound.get(); src && src->is_active_and_enabled())
        src->play_one_shot(impactClip, 0.25f + 0.75f * s);
    if (auto* fx = (soft ? dust : sparks).get()) {
        fx->object().set_position(point);
        // From just above 4 particles' worth for the lightest hit felt to 40 at full strength.
        fx->emit(static_cast<int>(4.0f + 36.0f * s));
    }
}

void DrivingHud::on_update() {
    pkg::vehicle::VehicleController* car = active_car(engine());
    if (auto* t = speedText.get()) {
        const int kmh = car ? static_cast<int>(std::lround(std::abs(car->forward_speed_kmh()))) : 0;
        if (kmh != shown_speed_) {
            shown_speed_ = kmh;
            t->set_text(std::to_string(kmh) + " km/h");
        }
    }
    const bool off = car && car->off_road();
    // One frame back on the road sets the time to 0, so the hint needs 4 s off it without a break.
    off_road_for_ = off ? off_road_for_ + static_cast<float>(time().unscaled_delta_time) : 0.0f;
    if (engine::Object* prompt = roadPrompt.get())
        if (prompt->active_self() != off) prompt->set_active(off);
    if (engine::Object* hint = resetHint.get()) {
        const bool show = off_road_for_ >= k_hint_after;
        if (hint->active_self() != show) hint->set_active(show);
    }

    // The health bar flashes white when it goes down.
    if (auto* slider = healthSlider.get()) {
        const float health = slider->value();
        // A negative last_health_ means no value is known yet; the small margin keeps rounding
        // from starting a flash.
        if (last_health_ >= 0.0f && health < last_health_ - 1e-3f) flash_left_ = k_flash_time;
        last_health_ = health;
    }
    if (auto* fill = healthFill.get()) {
        // Taken once, before the first flash tints the bar; read later, it could pick up a
        // half-white colour as the normal one.
        if (!fill_colour_known_) {
            fill_colour_ = fill->colour;
            fill_colour_known_ = true;
        }
        if (flash_left_ > 0.0f) {
            flash_left_ = std::max(0.0f, flash_left_ - static_cast<float>(time().unscaled_delta_time));
            const float k = flash_left_ / k_flash_time;
            // Blinks three times as it fades.
            const float blink = 0.5f + 0.5f * std::cos(k * 6.0f * glm::pi<float>());
            fill->colour = glm::mix(fill_colour_, engine::Vec4(1.0f), k * blink);
        } else if (fill->colour != fill_colour_) {
            fill->colour = fill_colour_;
        }
    }
}

void DrivingHud::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(speedText)
        .HR_FIELD(roadPrompt)
        .HR_FIELD(resetHint)
        .HR_FIELD(healthSlider)
        .HR_FIELD(healthFill)
        .HR_FIELD(sparks)
        .HR_FIELD(dust)
        .HR_FIELD(impactSound)
        .HR_FIELD(impactClip);
}

}  // namespace game
