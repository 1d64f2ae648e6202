// The frame's clocks: game time follows the time scale, unscaled time does not.
#pragma once

#include <cstdint>

namespace engine {

struct Time {
    static constexpr double k_physics_step = 0.01;  // game seconds per physics step
    static constexpr int k_max_steps_per_frame = 8;
    static constexpr double k_max_frame_time = 1.0 / 3.0;
    static constexpr double k_headless_frame = 1.0 / 60.0;

    double time = 0.0;              // the game clock, advanced by frame time
    float delta_time = 0.0f;        // frame time; the physics step inside physics-step hooks
    float unscaled_delta_time = 0.0f;
    float smooth_delta_time = 0.0f;
    float time_scale = 1.0f;
    float fixed_delta_time = static_cast<float>(k_physics_step);
    double unscaled_time = 0.0;
    double realtime_since_startup = 0.0;
    uint64_t frame_count = 0;
    bool in_physics_step = false;
    // How far the clock is between the last physics step and the next: draws interpolate by it.
    float physics_alpha = 0.0f;
};

}  // namespace engine
