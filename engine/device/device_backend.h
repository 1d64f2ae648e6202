// The few platform calls the desktop device services make, swappable so headless runs stay inside the process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace engine::device {

// Each call reports whether the platform took it. A missing function counts as "could not".
struct DeviceBackend {
    std::function<bool(std::uint32_t duration_ms)> rumble;  // true if some gamepad rumbled
    std::function<bool(const std::string& url)> launch_url;  // already checked by the caller
    std::function<bool(const std::string& text)> set_clipboard;
};

// Through SDL: rumble on every open game controller, SDL_OpenURL (which starts the desktop's
// opener directly, with no shell in between), SDL's clipboard (needs the video subsystem).
DeviceBackend sdl_device_backend();

}  // namespace engine::device
