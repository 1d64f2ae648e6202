// Synthetic SDL events and a frame helper for the input tests: no window, no devices.
#pragma once

#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"

#include <SDL2/SDL.h>

#include <functional>

namespace input_test {

inline SDL_Event key_event(SDL_Scancode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

inline SDL_Event mouse_motion(int x, int y, int dx, int dy, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

inline SDL_Event mouse_button(Uint8 button, bool down, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

inline SDL_Event finger_event(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Runs one frame of a system with the given events.
inline void frame(engine::input::InputSystem& sys, std::initializer_list<SDL_Event> events) {
    sys.begin_frame();
    for (const SDL_Event& e : events) sys.handle_event(e);
    sys.end_frame();
}

// Runs one frame of scripted input: `script` changes the devices between begin and end.
inline void frame(engine::input::ScriptedInput& in, const std::function<void(engine::input::ScriptedInput&)>& script = {}) {
    in.begin_frame();
    if (script) script(in);
    in.end_frame();
}

}  // namespace input_test
