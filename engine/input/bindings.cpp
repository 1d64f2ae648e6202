// Default bindings, the rebinding rules and the stored text form.
#include "engine/input/bindings.h"

#include <SDL2/SDL_keyboard.h>

#include <algorithm>
#include <cctype>

namespace engine::input {

namespace {

// Holds the default controls, changes them one key or button at a time, and converts them to and
// from one line of text. Everything is indexed by the Action value, so these names must stay in
// the enum's order. Writing turns codes into SDL's names and reading looks those names up again,
// starting from the defaults and replacing one action at a time.
constexpr std::array<const char*, k_action_count> k_names{"throttle", "brake", "steer_left", "steer_right",
                                                          "handbrake", "nitro", "reset"};

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Strips spaces only, and returns a view into the caller's text.
std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

const char* action_name(Action action) { return k_names[static_cast<int>(action)]; }

Bindings Bindings::defaults() {
    Bindings b;
    auto keys = [&](Action a, SDL_Scancode k1, SDL_Scancode k2) { b.keys[static_cast<int>(a)] = {k1, k2}; };
    keys(Action::throttle, SDL_SCANCODE_W, SDL_SCANCODE_UP);
    keys(Action::brake, SDL_SCANCODE_S, SDL_SCANCODE_DOWN);
    keys(Action::steer_left, SDL_SCANCODE_A, SDL_SCANCODE_LEFT);
    keys(Action::steer_right, SDL_SCANCODE_D, SDL_SCANCODE_RIGHT);
    keys(Action::handbrake, SDL_SCANCODE_SPACE, SDL_SCANCODE_UNKNOWN);
    keys(Action::nitro, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_N);
    keys(Action::reset, SDL_SCANCODE_R, SDL_SCANCODE_UNKNOWN);
    // Needed because a zeroed entry would mean button A, not an unbound one. Throttle and steering
    // keep this value.
    b.pad.fill(SDL_CONTROLLER_BUTTON_INVALID);
    b.pad[static_cast<int>(Action::brake)] = SDL_CONTROLLER_BUTTON_X;
    b.pad[static_cast<int>(Action::handbrake)] = SDL_CONTROLLER_BUTTON_B;
    b.pad[static_cast<int>(Action::nitro)] = SDL_CONTROLLER_BUTTON_A;
    b.pad[static_cast<int>(Action::reset)] = SDL_CONTROLLER_BUTTON_Y;
    return b;
}

void Bindings::bind_key(Action a, SDL_Scancode key) {
    if (key == SDL_SCANCODE_UNKNOWN) return;
    // The key is cleared everywhere first, this action's own slots included, so it cannot end up
    // in both of them.
    for (auto& pair : keys)
        for (SDL_Scancode& k : pair)
            if (k == key) k = SDL_SCANCODE_UNKNOWN;
    auto& mine = keys[static_cast<int>(a)];
    // Moves the old first key down only if there is one; otherwise the second key would be lost.
    // With Left Shift and N bound, binding N gives N, Left Shift, while binding Left Shift again
    // leaves the pair as it was.
    if (mine[0] != SDL_SCANCODE_UNKNOWN) mine[1] = mine[0];
    mine[0] = key;
}

void Bindings::bind_pad(Action a, SDL_GameControllerButton button) {
    if (button == SDL_CONTROLLER_BUTTON_INVALID) return;
    // Taking the button from its former action leaves that action with no pad button.
    for (SDL_GameControllerButton& b : pad)
        if (b == button) b = SDL_CONTROLLER_BUTTON_INVALID;
    pad[static_cast<int>(a)] = button;
}

std::string key_label(SDL_Scancode key) {
    if (key == SDL_SCANCODE_UNKNOWN) return "";
    const char* name = SDL_GetScancodeName(key);
    return name ? name : "";
}

std::optional<SDL_Scancode> key_from_label(std::string_view label) {
    // Empty text means nothing is bound, which is valid. SDL returns the same unknown code for a
    // name it cannot find, so this case has to be settled first.
    if (label.empty()) return SDL_SCANCODE_UNKNOWN;
    const SDL_Scancode code = SDL_GetScancodeFromName(std::string(label).c_str());
    if (code == SDL_SCANCODE_UNKNOWN) return std::nullopt;
    return code;
}

std::string pad_label(SDL_GameControllerButton button) {
    if (button == SDL_CONTROLLER_BUTTON_INVALID) return "";
    const char* name = SDL_GameControllerGetStringForButton(button);
    return name ? name : "";
}

std::optional<SDL_GameControllerButton> pad_from_label(std::string_view label) {
    if (label.empty()) return SDL_CONTROLLER_BUTTON_INVALID;
    // SDL's button names are lower case, so the label is lowered before the lookup.
    const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(lower(label).c_str());
    if (b == SDL_CONTROLLER_BUTTON_INVALID) return std::nullopt;
    return b;
}

std::string Bindings::to_text() const {
    std::string out;
    for (int i = 0; i < k_action_count; ++i) {
        if (i) out += ';';
        out += k_names[i];
        // Unbound slots stay as empty fields so the positions hold: the default handbrake is
        // written as "handbrake=Space,,b".
        out += '=' + key_label(keys[i][0]) + ',' + key_label(keys[i][1]) + ',' + pad_label(pad[i]);
    }
    return out;
}

Bindings Bindings::from_text(std::string_view text, std::string* problems) {
    Bindings b = defaults();
    auto problem = [&](std::string what) {
        if (problems) *problems += (problems->empty() ? "" : "; ") + what;
    };
    while (!text.empty()) {
        // With no further semicolon, the part runs to the end of the text; the clamp below then
        // empties the text and ends the loop.
        const size_t end = std::min(text.find(';'), text.size());
        const std::string_view part = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const size_t eq = part.find('=');
        if (eq == std::string_view::npos) {
            // Blank parts pass silently, so a trailing semicolon is no problem.
            if (!trim(part).empty()) problem("\"" + std::string(part) + "\" is not action=keys");
            continue;
        }
        const std::string name = lower(trim(part.substr(0, eq)));
        const auto it = std::find(k_names.begin(), k_names.end(), name);
        if (it == k_names.end()) {
            problem("no action \"" + name + "\"");
            continue;
        }
        const int a = static_cast<int>(it - k_names.begin());
        std::string_view rest = part.substr(eq + 1);
        // Fields missing from the text stay empty and so unbind their slot: "reset=R" leaves reset
        // without a second key or a pad button, not with the default ones.
        std::array<std::string_view, 3> fields{};
        for (int f = 0; f < 3; ++f) {
            const size_t comma = std::min(rest.find(','), rest.size());
            fields[f] = trim(rest.substr(0, comma));
            rest.remove_prefix(std::min(comma + 1, rest.size()));
        }
        const auto k1 = key_from_label(fields[0]), k2 = key_from_label(fields[1]);
        const auto p = pad_from_label(fields[2]);
        // All three fields must read before any is stored, so one bad name leaves the action's
        // bindings untouched.
        if (!k1 || !k2 || !p) {
            problem("\"" + std::string(part) + "\" names a key or button that does not exist");
            continue;
        }
        // If an action appears twice, the later readable part wins.
        b.keys[a] = {*k1, *k2};
        b.pad[a] = *p;
    }
    return b;
}

}  // namespace engine::input
