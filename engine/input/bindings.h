// Which keys and gamepad buttons drive the car: two keys and one pad button per action, changed
// on the settings screen and stored as one line of text ("throttle=W,Up;brake=S,Down;...").
// The triggers and the left stick always drive as well; the bound buttons come on top of them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

namespace engine::input {

enum class Action { throttle, brake, steer_left, steer_right, handbrake, nitro, reset };
inline constexpr int k_action_count = 7;
const char* action_name(Action action);  // "throttle", "steer_left"...

struct Bindings {
    // SDL_SCANCODE_UNKNOWN and SDL_CONTROLLER_BUTTON_INVALID: nothing bound there.
    std::array<std::array<SDL_Scancode, 2>, k_action_count> keys{};
    std::array<SDL_GameControllerButton, k_action_count> pad{};

    // W/Up, S/Down, A/Left, D/Right, Space, Left Shift/N, R; pad: none, X, none, none, B, A, Y.
    static Bindings defaults();
    const std::array<SDL_Scancode, 2>& keys_of(Action a) const { return keys[static_cast<int>(a)]; }
    SDL_GameControllerButton pad_of(Action a) const { return pad[static_cast<int>(a)]; }
    // The key becomes the action's first key (its old first key its second); a key bound to
    // another action leaves it, so one key never drives two actions.
    void bind_key(Action a, SDL_Scancode key);
    void bind_pad(Action a, SDL_GameControllerButton button);

    std::string to_text() const;
    // Parts that do not read (an unknown action, key or button) keep the default and are named in
    // `problems`; an empty text gives the defaults.
    static Bindings from_text(std::string_view text, std::string* problems = nullptr);
    bool operator==(const Bindings&) const = default;
};

// "W", "Up", "Left Shift" (SDL's names); "" for nothing. And back, case-insensitive.
std::string key_label(SDL_Scancode key);
std::optional<SDL_Scancode> key_from_label(std::string_view label);
std::string pad_label(SDL_GameControllerButton button);  // "a", "leftshoulder"; "" for nothing
std::optional<SDL_GameControllerButton> pad_from_label(std::string_view label);

}  // namespace engine::input
