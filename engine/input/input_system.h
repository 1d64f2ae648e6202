// Feeds the InputState from SDL events and owns the opened game controllers and sensors.
#pragma once

#include "engine/input/input_source.h"

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_sensor.h>

#include <cstdint>
#include <vector>

namespace engine::input {

// Works with SDL initialised without video: controllers and sensors are opened only if their SDL
// subsystems were initialised, and nothing here needs a window.
class InputSystem : public InputSource {
public:
    InputSystem();
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // Opens the controllers and sensors present now; later controllers arrive through hot-plug events.
    void open_devices();

    void begin_frame() override;
    void handle_event(const SDL_Event& event);
    void end_frame() override;
    const InputState& state() const override { return state_; }
    void set_bindings(const Bindings& bindings) override { state_.set_bindings(bindings); }
    InputState& state() { return state_; }

    // Window size in pixels, for finger positions; window resize events keep it current.
    void set_window_size(int width, int height);
    // Sensors report in the device's natural (portrait) axes; a game shown in landscape turns them
    // by this many quarter turns counter-clockwise so that x is the screen's right.
    void set_display_rotation(int quarter_turns);

    // The controller the device layer rumbles: the first one connected, or null.
    SDL_GameController* rumble_handle() const;
    // Strengths 0..1; false when no controller is connected or it cannot rumble.
    bool rumble(float low_frequency, float high_frequency, std::uint32_t duration_ms);

private:
    struct OpenPad {
        SDL_GameController* controller = nullptr;
        SDL_JoystickID id = -1;
    };

    void open_controller(int device_index);
    void close_controller(SDL_JoystickID id);
    void open_sensors();
    glm::vec3 to_screen_axes(const float* data) const;

    InputState state_;
    std::vector<OpenPad> pads_;
    SDL_Sensor* accelerometer_ = nullptr;
    SDL_Sensor* gyroscope_ = nullptr;
    int display_rotation_ = 0;
};

}  // namespace engine::input
