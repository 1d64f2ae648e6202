// Maps the key names of content files and scenarios to SDL scancodes.
#include "engine/input/key_names.h"

#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace engine::input {

namespace {

// Resolves a key name in three steps, after lowering its case: single letters and digits by
// arithmetic on SDL's consecutive codes, then function keys by parsing their number, and last this
// table for everything else. Two names may share a code, as "return" and "enter" do.
constexpr std::array<std::pair<std::string_view, SDL_Scancode>, 16> named_keys{{
    {"space", SDL_SCANCODE_SPACE},
    {"return", SDL_SCANCODE_RETURN},
    {"enter", SDL_SCANCODE_RETURN},
    {"escape", SDL_SCANCODE_ESCAPE},
    {"tab", SDL_SCANCODE_TAB},
    {"backspace", SDL_SCANCODE_BACKSPACE},
    {"up", SDL_SCANCODE_UP},
    {"down", SDL_SCANCODE_DOWN},
    {"left", SDL_SCANCODE_LEFT},
    {"right", SDL_SCANCODE_RIGHT},
    {"left shift", SDL_SCANCODE_LSHIFT},
    {"right shift", SDL_SCANCODE_RSHIFT},
    {"left ctrl", SDL_SCANCODE_LCTRL},
    {"right ctrl", SDL_SCANCODE_RCTRL},
    {"left alt", SDL_SCANCODE_LALT},
    {"right alt", SDL_SCANCODE_RALT},
}};

}  // namespace

std::optional<SDL_Scancode> scancode_from_name(std::string_view name) {
    std::string lower(name);
    // std::tolower is undefined for negative values, which a plain char can hold, hence the cast
    // to unsigned char.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    if (lower.size() == 1) {
        const char c = lower[0];
        if (c >= 'a' && c <= 'z') return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a'));
        // SDL orders the digit row 1..9 then 0.
        if (c == '0') return SDL_SCANCODE_0;
        if (c >= '1' && c <= '9') return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (c - '1'));
        return std::nullopt;
    }
    // A lone "f" was already settled above as a letter. Names of two or three characters starting
    // with f never reach the table, so one added there would not be found.
    if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
        int n = 0;
        for (std::size_t i = 1; i < lower.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(lower[i]))) return std::nullopt;
            n = n * 10 + (lower[i] - '0');
        }
        // "f12" parses to 12 and becomes F1 + 11; "f0" and "f13" are refused.
        if (n >= 1 && n <= 12) return static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (n - 1));
        return std::nullopt;
    }
    for (const auto& [key_name, code] : named_keys) {
        if (key_name == lower) return code;
    }
    return std::nullopt;
}

}  // namespace engine::input
