// Rebinding reads the raw input state a frame after the button press that started it.
#include "game/frontend/KeyRebinding.h"

#include <spdlog/spdlog.h>

#include <cctype>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/input/bindings.h"
#include "engine/input/input_source.h"
#include "engine/ui/text.h"
#include "game/state/prefs.h"

namespace game {

namespace {

namespace in = engine::input;

// Shows and changes the driving bindings, with the stored text as the source for both. Rebind
// picks the action to listen for, and on_update later takes the first press, edits a copy decoded
// from storage, writes it back and hands it to the input source. Each of these steps ends in
// ShowBindings, which decodes the stored text again, so the labels show what was saved.
constexpr const char* k_titles[in::k_action_count] = {"THROTTLE", "BRAKE / REVERSE", "STEER LEFT", "STEER RIGHT",
                                                      "HANDBRAKE", "NITROUS", "BACK ON THE ROAD"};
constexpr const char* k_ready_hint = "Choose an action, then press the key or gamepad button for it.";

in::InputSource* input_of(engine::Engine& engine) { return engine.service<in::InputSource>(); }

// Unreadable parts don't fail the call, they only produce a warning. It decodes afresh on each
// call, so a bad stored text warns again at every redraw.
in::Bindings stored() {
    std::string problems;
    in::Bindings b = in::Bindings::from_text(read(keys::KeyBindings), &problems);
    if (!problems.empty()) spdlog::warn("stored key bindings: {}; the defaults stand there", problems);
    return b;
}

std::string upper(std::string s) {
    // std::toupper is undefined for negative values other than EOF, which a plain char may hold,
    // hence the unsigned cast.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

void apply_stored_bindings(engine::Engine& engine) {
    if (in::InputSource* source = input_of(engine)) source->set_bindings(stored());
}

void KeyRebinding::on_enable() {
    listening_ = -1;
    ShowBindings();
}

void KeyRebinding::Rebind(int action) {
    if (action < 0 || action >= in::k_action_count) {
        spdlog::error("{}: no action {} to rebind", describe(), action);
        return;
    }
    listening_ = action;
    // The next on_update only counts this down to 0; polling starts with the one after it.
    wait_frames_ = 1;
    ShowBindings();
}

void KeyRebinding::ResetBindings() {
    listening_ = -1;
    write(keys::KeyBindings, in::Bindings::defaults().to_text());
    apply_stored_bindings(engine());
    ShowBindings();
}

void KeyRebinding::on_update() {
    if (listening_ < 0) return;
    if (wait_frames_ > 0) {
        --wait_frames_;
        return;
    }
    in::InputSource* source = input_of(engine());
    if (!source) return;
    const auto key = source->state().first_key_pressed();
    const auto pad = source->state().first_gamepad_button_pressed();
    if (!key && !pad) return;
    const auto action = static_cast<in::Action>(listening_);
    // Cleared before any redraw below, or the label would still show the prompt. The action was
    // copied out first because this overwrites it.
    listening_ = -1;
    // An empty optional equals no value, so a press on one device can't match the other's cancel
    // test. Escape and Back can therefore not be bound here.
    if (key == SDL_SCANCODE_ESCAPE || pad == SDL_CONTROLLER_BUTTON_BACK) {
        ShowBindings();
        return;
    }
    in::Bindings b = stored();
    // If a key and a pad button arrive in the same frame, the key wins and the pad binding stays.
    if (key) b.bind_key(action, *key);
    else b.bind_pad(action, *pad);
    write(keys::KeyBindings, b.to_text());
    source->set_bindings(b);
    ShowBindings();
}

void KeyRebinding::ShowBindings() {
    const in::Bindings b = stored();
    // Bounded by both sizes: k_titles has k_action_count entries, while labels may hold fewer.
    for (int a = 0; a < in::k_action_count && a < static_cast<int>(labels.size()); ++a) {
        if (!labels[a]) continue;
        if (a == listening_) {
            labels[a]->set_text(std::string(k_titles[a]) + ":  PRESS A KEY OR BUTTON...");
            continue;
        }
        const auto& keys = b.keys[a];
        std::string text = std::string(k_titles[a]) + ":  ";
        std::string shown;
        // Empty slots are skipped, and the separator depends on the text so far, so an empty first
        // slot leaves no leading " / ".
        for (SDL_Scancode k : keys)
            if (k != SDL_SCANCODE_UNKNOWN) shown += (shown.empty() ? "" : " / ") + upper(in::key_label(k));
        text += shown.empty() ? "-" : shown;
        if (b.pad[a] != SDL_CONTROLLER_BUTTON_INVALID) text += "   PAD " + upper(in::pad_label(b.pad[a]));
        labels[a]->set_text(text);
    }
    if (hint) hint->set_text(listening_ >= 0 ? "Esc or the pad's Back button: keep it as it was." : k_ready_hint);
}

void KeyRebinding::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(labels)
        .HR_FIELD(hint)
        .HR_METHOD(Rebind)
        .HR_METHOD(ResetBindings)
        .HR_METHOD(ShowBindings);
}

}  // namespace game
