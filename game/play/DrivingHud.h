// The driving part of the HUD: the speedometer, the "Back to the road" prompt while the car is off it
// (and after a few seconds how to be put back),
// and what a hit feels like (camera shake, an impact sound, sparks or dust, the health bar flashing
// when health is lost), each scaled by the impulse of the collision.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace engine::ui {
class Image;
class Slider;
class Text;
}  // namespace engine::ui
namespace engine::fx {
class ParticleSystem;
}
namespace engine::audio {
class AudioSource;
}

namespace game {

class DrivingHud : public engine::Component {
    HR_COMPONENT(DrivingHud)
public:
    static constexpr float k_light_impulse = 1500.0f;  // N·s: below this a contact is felt not at all
    static constexpr float k_heavy_impulse = 20000.0f; // N·s: full shake, loudest sound
    static constexpr float k_shake_time = 0.45f;       // s
    static constexpr float k_max_shake = 0.45f;        // m of camera offset at a heavy hit
    static constexpr float k_hit_gap = 0.15f;          // s between two hits felt
    static constexpr float k_flash_time = 0.35f;       // s the health bar flashes
    static constexpr float k_hint_after = 4.0f;        // s off the road before the reset hint shows

    engine::ComponentRef<engine::ui::Text> speedText;
    engine::ObjectRef roadPrompt;
    engine::ObjectRef resetHint;  // how to get back, once the car has been off the road a while
    engine::ComponentRef<engine::ui::Slider> healthSlider;
    engine::ComponentRef<engine::ui::Image> healthFill;
    engine::ComponentRef<engine::fx::ParticleSystem> sparks, dust;
    engine::ComponentRef<engine::audio::AudioSource> impactSound;
    std::string impactClip = "colision";

    // A collision of the car: `impulse` N·s at `point`; `soft` for ground that throws up dust.
    void Hit(float impulse, const engine::Vec3& point, bool soft);
    // 0..1 for an impulse: how hard a hit feels.
    static float strength(float impulse);
    float last_strength() const { return last_strength_; }
    int hits() const { return hits_; }

    void on_enable() override;
    void on_update() override;

private:
    float last_health_ = -1.0f;
    float off_road_for_ = 0.0f;
    float flash_left_ = 0.0f;
    engine::Vec4 fill_colour_{1.0f};
    bool fill_colour_known_ = false;
    double last_hit_clock_ = -1e9;
    float last_strength_ = 0.0f;
    int hits_ = 0;
    int shown_speed_ = -1;
};

}  // namespace game
