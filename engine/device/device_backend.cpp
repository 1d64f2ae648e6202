// The few platform calls the desktop device services make, swappable so headless runs stay inside the process.
#include "engine/device/device_backend.h"

#include <SDL2/SDL.h>
#include <spdlog/spdlog.h>

namespace engine::device {
namespace {

bool sdl_rumble(std::uint32_t duration_ms) {
    // Controllers are opened by the input module; without its subsystem there are none to find.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return false;
    bool rumbled = false;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* pad = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
        if (pad && SDL_GameControllerRumble(pad, 0xC000, 0xFFFF, duration_ms) == 0) rumbled = true;
    }
    return rumbled;
}

bool sdl_launch_url(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    spdlog::warn("device: the desktop could not open {}: {}", url, SDL_GetError());
    return false;
}

bool sdl_set_clipboard(const std::string& text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        spdlog::warn("device: no clipboard without a window");
        return false;
    }
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    spdlog::warn("device: clipboard refused the text: {}", SDL_GetError());
    return false;
}

}  // namespace

DeviceBackend sdl_device_backend() { return DeviceBackend{sdl_rumble, sdl_launch_url, sdl_set_clipboard}; }

}  // namespace engine::device
