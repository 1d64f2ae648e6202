// Steps that play the player's devices through the headless scripted input: keys, gamepad buttons
// and sticks, and the pointer pressing, releasing and dragging over UI elements. What they set is
// read by the next frame, as a device's input would be.
#include <SDL2/SDL_gamecontroller.h>

#include <algorithm>

#include "app/scenario/scenario_runner.h"
#include "engine/input/key_names.h"
#include "engine/input/scripted_input.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_system.h"

namespace app {

using Json = nlohmann::json;

namespace {

using R = ScenarioRunner;

engine::input::ScriptedInput& scripted(R& r) {
    engine::input::ScriptedInput* in = r.game().scripted_input();
    if (!in) bad_step("scripted input exists only in headless runs");
    return *in;
}

// No "down": a press and release, a frame each. "down": true or false only sets the state.
template <class Set>
void press_or_set(R& r, const Json& s, Set set) {
    if (s.contains("down")) {
        if (!s["down"].is_boolean()) bad_step("\"down\" is true or false");
        set(s["down"].get<bool>());
        return;
    }
    set(true);
    r.run_frames(1);
    set(false);
    r.run_frames(1);
}

void keyboard_step(R& r, const Json& s) {
    auto& in = scripted(r);
    if (!s["keyboard"].is_string()) bad_step("\"keyboard\" is a key name such as \"escape\"");
    const std::string name = s["keyboard"].get<std::string>();
    const auto code = engine::input::scancode_from_name(name);
    if (!code) bad_step("unknown key \"" + name + "\" (see engine/input/key_names.h)");
    press_or_set(r, s, [&](bool down) { in.set_key(*code, down); });
}

engine::input::ScriptedInput& pad(R& r) {
    auto& in = scripted(r);
    if (!in.state().gamepad_connected()) in.connect_gamepad(true);
    return in;
}

void gamepad_step(R& r, const Json& s) {
    auto& in = pad(r);
    if (!s["gamepad"].is_string()) bad_step("\"gamepad\" is a button name such as \"a\" or \"start\"");
    const std::string name = s["gamepad"].get<std::string>();
    const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
    if (b == SDL_CONTROLLER_BUTTON_INVALID)
        bad_step("unknown gamepad button \"" + name + "\" (a, b, x, y, back, start, dpup, dpdown, dpleft, dpright, "
                 "leftshoulder, rightshoulder, leftstick, rightstick)");
    press_or_set(r, s, [&](bool down) { in.set_gamepad_button(b, down); });
}

void gamepad_axis_step(R& r, const Json& s) {
    auto& in = pad(r);
    if (!s["gamepad_axis"].is_string()) bad_step("\"gamepad_axis\" is an axis name such as \"leftx\"");
    const std::string name = s["gamepad_axis"].get<std::string>();
    const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name.c_str());
    if (a == SDL_CONTROLLER_AXIS_INVALID)
        bad_step("unknown gamepad axis \"" + name + "\" (leftx, lefty, rightx, righty, lefttrigger, righttrigger)");
    if (!s.contains("value") || !s["value"].is_number()) bad_step("\"gamepad_axis\" needs \"value\" from -1 to 1");
    in.set_gamepad_axis(a, s["value"].get<float>());
}

// Where on the screen a step points: the centre of a UI element, or [x, y] in window pixels.
engine::Vec2 screen_point(R& r, const Json& at) {
    if (at.is_array()) {
        if (at.size() != 2 || !at[0].is_number() || !at[1].is_number()) bad_step("a screen point is [x, y] in pixels");
        return {at[0].get<float>(), at[1].get<float>()};
    }
    engine::Object* o = r.pick(at);
    const auto layout = engine::ui::UiLayout::build(r.engine(), r.game().ui().screen_size());
    const engine::ui::UiElement* e = layout.find(*o);
    if (!e) fail_step("cannot point at " + o->path() + ": it is not shown on a canvas");
    return layout.screen_box(*e).centre();
}

void pointer_step(R& r, const Json& s) {
    auto& in = scripted(r);
    const Json& at = s["pointer"];
    const engine::Vec2 p = at.is_null() ? in.state().pointer_position() : screen_point(r, at);
    press_or_set(r, s, [&](bool down) { in.set_pointer(p, down); });
}

// Presses on the element, moves to "to" (an element or [x, y]) or "by" [dx, dy] pixels over
// "frames" frames (default 10), and lets go there.
void drag_step(R& r, const Json& s) {
    auto& in = scripted(r);
    const engine::Vec2 from = screen_point(r, s["drag"]);
    engine::Vec2 to = from;
    if (s.contains("to")) to = screen_point(r, s["to"]);
    else if (s.contains("by")) to = from + screen_point(r, s["by"]);
    else bad_step("\"drag\" needs \"to\" (an object or [x, y]) or \"by\" [dx, dy]");
    const Json& f = s.value("frames", Json(10));
    if (!f.is_number_integer() || f.get<int64_t>() < 1 || f.get<int64_t>() > 100000)
        bad_step("\"frames\" is a whole number from 1");
    const int frames = f.get<int>();
    in.set_pointer(from, true);
    r.run_frames(1);
    for (int i = 1; i <= frames; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(frames);
        in.set_pointer(from + (to - from) * t, true);
        r.run_frames(1);
    }
    in.set_pointer(to, false);
    r.run_frames(1);
}

}  // namespace

void add_input_steps(ScenarioRegistry& reg) {
    reg.add_step("keyboard", {"down"}, keyboard_step);
    reg.add_step("gamepad", {"down"}, gamepad_step);
    reg.add_step("gamepad_axis", {"value"}, gamepad_axis_step);
    reg.add_step("pointer", {"down"}, pointer_step);
    reg.add_step("drag", {"to", "by", "frames"}, drag_step);
}

}  // namespace app
