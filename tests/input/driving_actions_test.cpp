// Keyboard and gamepad driving actions, and how they merge with the active phone control scheme.
#include "engine/input/driving_controls.h"
#include "input_test_support.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine::input;
using input_test::frame;

namespace {

// One row of the keyboard table: the keys held down together in a single frame and the actions
// they must give. The key list must not be empty, because the test labels failures with its first
// key.
struct KeyCase {
    std::vector<SDL_Scancode> keys;
    DrivingActions expect;
};

// Uses EXPECT checks throughout, so a mismatch in one field still lets the others report, each
// tagged with the caller's label.
void expect_actions(const DrivingActions& got, const DrivingActions& want, const std::string& what) {
    EXPECT_FLOAT_EQ(got.throttle, want.throttle) << what;
    EXPECT_FLOAT_EQ(got.brake, want.brake) << what;
    EXPECT_FLOAT_EQ(got.steer, want.steer) << what;
    EXPECT_EQ(got.handbrake, want.handbrake) << what;
    EXPECT_EQ(got.nitro, want.nitro) << what;
}

}  // namespace

TEST(KeyboardActions, EveryBindingDrives) {
    // The expected values are in the order throttle, brake, steer, handbrake, nitro. Steer runs
    // from -1 for full left to 1 for full right, so A and D together sum to 0.
    const KeyCase cases[] = {
        {{SDL_SCANCODE_W}, {1, 0, 0, false, false}},
        {{SDL_SCANCODE_UP}, {1, 0, 0, false, false}},
        {{SDL_SCANCODE_S}, {0, 1, 0, false, false}},
        {{SDL_SCANCODE_DOWN}, {0, 1, 0, false, false}},
        {{SDL_SCANCODE_A}, {0, 0, -1, false, false}},
        {{SDL_SCANCODE_LEFT}, {0, 0, -1, false, false}},
        {{SDL_SCANCODE_D}, {0, 0, 1, false, false}},
        {{SDL_SCANCODE_RIGHT}, {0, 0, 1, false, false}},
        {{SDL_SCANCODE_A, SDL_SCANCODE_D}, {0, 0, 0, false, false}},  // both ways cancel
        {{SDL_SCANCODE_SPACE}, {0, 0, 0, true, false}},
        {{SDL_SCANCODE_LSHIFT}, {0, 0, 0, false, true}},
        {{SDL_SCANCODE_RSHIFT}, {0, 0, 0, false, true}},
        {{SDL_SCANCODE_N}, {0, 0, 0, false, true}},
    };
    for (const KeyCase& c : cases) {
        // Scripted keys stay down until set up again, so each row needs its own input. With a
        // shared one, W from the first row would still be giving throttle in the rows for S and A.
        ScriptedInput in;
        frame(in, [&](ScriptedInput& s) {
            for (SDL_Scancode k : c.keys) s.set_key(k, true);
        });
        expect_actions(keyboard_actions(in.state()), c.expect, SDL_GetScancodeName(c.keys.front()));
    }
}

TEST(GamepadActions, TriggersStickAndButtons) {
    ScriptedInput in;
    in.connect_gamepad(true);
    frame(in, [](ScriptedInput& s) {
        // Scripted axes take values already scaled to the -1 to 1 range, not SDL's raw 16-bit
        // numbers.
        s.set_gamepad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f);
        s.set_gamepad_axis(SDL_CONTROLLER_AXIS_LEFTX, -1.0f);
        s.set_gamepad_button(SDL_CONTROLLER_BUTTON_A, true);
    });
    expect_actions(gamepad_actions(in.state()), {1, 0, -1, false, true}, "throttle, left, nitro");

    // The trigger and A are let go explicitly because scripted values carry over from the frame
    // before. The stick's 0.05 falls inside the dead zone, so steer must be exactly 0, and B and X
    // between them give full brake and handbrake with no trigger pulled.
    frame(in, [](ScriptedInput& s) {
        s.set_gamepad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.0f);
        s.set_gamepad_axis(SDL_CONTROLLER_AXIS_LEFTX, 0.05f);  // resting stick noise
        s.set_gamepad_button(SDL_CONTROLLER_BUTTON_A, false);
        s.set_gamepad_button(SDL_CONTROLLER_BUTTON_B, true);
        s.set_gamepad_button(SDL_CONTROLLER_BUTTON_X, true);
    });
    expect_actions(gamepad_actions(in.state()), {0, 1, 0, true, false}, "digital brake, handbrake");
}

TEST(CombineActions, LargestMagnitudeWinsPerAxis) {
    // The steer values have opposite signs to tell the merge rules apart: -0.8 beats 0.5 on
    // magnitude and keeps its sign, where a plain maximum would give 0.5 and a sum -0.3. Handbrake
    // and nitro are each set on one side, and both must survive.
    const DrivingActions a{0.3f, 0.0f, -0.8f, false, true};
    const DrivingActions b{0.9f, 0.2f, 0.5f, true, false};
    expect_actions(combine_actions(a, b), {0.9f, 0.2f, -0.8f, true, true}, "a with b");
    // The same pair swapped must give the same result, so callers may merge sources in whichever
    // order they like.
    expect_actions(combine_actions(b, a), {0.9f, 0.2f, -0.8f, true, true}, "b with a");
}

TEST(DrivingControls, KeyboardCombinesWithTheOnScreenScheme) {
    ScriptedInput in;
    DrivingControls controls;
    // The button's centre is used unchanged as a touch position below, so the test relies on the
    // default mapping leaving that point on the button.
    const CanvasMapping canvas;
    // Throttle held on the screen's button while the keyboard steers.
    const glm::vec2 throttle = controls.buttons().layout().pedals.throttle.centre();
    // Half a second at 60 frames a second. The finger and the key go down in the first frame
    // alone, so the later frames show that both holds last without being sent again.
    for (int i = 0; i < 30; ++i) {
        frame(in, [&](ScriptedInput& s) {
            if (i == 0) {
                s.touch_down(1, throttle);
                s.set_key(SDL_SCANCODE_A, true);
            }
        });
        controls.update(in.state(), canvas, 1.0f / 60.0f);
    }
    EXPECT_FLOAT_EQ(controls.actions().throttle, 1.0f);
    EXPECT_FLOAT_EQ(controls.actions().steer, -1.0f);

    // Releasing the screen leaves the keyboard's part.
    frame(in, [](ScriptedInput& s) { s.touch_up(1); });
    controls.update(in.state(), canvas, 1.0f / 60.0f);
    // One update after the finger lifts, the throttle is already back to 0, while A, never
    // released, still steers fully left.
    EXPECT_FLOAT_EQ(controls.actions().throttle, 0.0f);
    EXPECT_FLOAT_EQ(controls.actions().steer, -1.0f);
}

TEST(DrivingControls, KeyboardSteeringRampsInAndReturnsFaster) {
    ScriptedInput in;
    DrivingControls controls;
    const float dt = 1.0f / 60.0f;
    auto run = [&](int frames, SDL_Scancode key, bool down) {
        frame(in, [&](ScriptedInput& s) { s.set_key(key, down); });
        controls.update(in.state(), CanvasMapping{}, dt);
        for (int i = 1; i < frames; ++i) {
            frame(in, [](ScriptedInput&) {});
            controls.update(in.state(), CanvasMapping{}, dt);
        }
        return controls.actions().steer;
    };
    // A tap of 0.1 s gives a small correction; held on it reaches full lock after 0.35 s.
    EXPECT_NEAR(run(6, SDL_SCANCODE_D, true), 0.1f / 0.35f, 1e-4f);
    EXPECT_FLOAT_EQ(run(20, SDL_SCANCODE_D, true), 1.0f);
    // Let go, it is back in the centre after 0.12 s, far sooner than it took to get out.
    EXPECT_NEAR(run(3, SDL_SCANCODE_D, false), 1.0f - 0.05f / 0.12f, 1e-4f);
    EXPECT_FLOAT_EQ(run(5, SDL_SCANCODE_D, false), 0.0f);
    // From full right to the left key: back through the centre at the return rate, then out.
    run(30, SDL_SCANCODE_D, true);
    frame(in, [](ScriptedInput& s) { s.set_key(SDL_SCANCODE_D, false); });
    EXPECT_NEAR(run(6, SDL_SCANCODE_A, true), 1.0f - 0.1f / 0.12f, 1e-4f);
    EXPECT_LT(run(6, SDL_SCANCODE_A, true), 0.0f);
    // The stick is proportional at once: no ramp.
    ScriptedInput pad;
    DrivingControls stick;
    frame(pad, [](ScriptedInput& s) { s.connect_gamepad(true); s.set_gamepad_axis(SDL_CONTROLLER_AXIS_LEFTX, 1.0f); });
    stick.update(pad.state(), CanvasMapping{}, dt);
    EXPECT_FLOAT_EQ(stick.actions().steer, 1.0f);
}

TEST(DrivingControls, TiltNeverOverridesKeyboardOrGamepadSteering) {
    struct Case {
        const char* name;
        std::function<void(ScriptedInput&)> steer_gently_right;
        float expect;
    };
    const Case cases[] = {
        {"gamepad", [](ScriptedInput& s) { s.connect_gamepad(true); s.set_gamepad_axis(SDL_CONTROLLER_AXIS_LEFTX, 0.4f); },
         (0.4f - 0.15f) / 0.85f},
        // Keys ramp in: after 10 frames, 10/60 s of the 0.35 s to full lock.
        {"keyboard", [](ScriptedInput& s) { s.set_key(SDL_SCANCODE_D, true); }, (10.0f / 60.0f) / 0.35f},
        {"nothing", [](ScriptedInput&) {}, -1.0f},  // the tilt steers when nothing else does
    };
    for (const Case& c : cases) {
        ScriptedInput in;
        DrivingControls controls;
        ASSERT_TRUE(controls.set_control_type(1));
        // The phone held hard to the left: 40 degrees counter-clockwise.
        const float a = -0.7f;
        in.set_sensors(true, {-std::sin(a) * 9.81f, std::cos(a) * 9.81f, 0}, true, {0, 0, 0});
        for (int i = 0; i < 10; ++i) {
            frame(in, [&](ScriptedInput& s) { if (i == 0) c.steer_gently_right(s); });
            controls.update(in.state(), CanvasMapping{}, 1.0f / 60.0f);
        }
        EXPECT_NEAR(controls.actions().steer, c.expect, 1e-5f) << c.name;
    }
}

TEST(DrivingControls, ScriptedActionsDriveLikeAnotherController) {
    ScriptedInput in;
    DrivingControls controls;
    // Scripted actions last across frames until they are cleared. A steer of 0.25 must come out as
    // 0.25, with no dead zone or smoothing applied on the way.
    in.set_actions({0.6f, 0.0f, 0.25f, false, true});
    frame(in);
    controls.update(in.state(), CanvasMapping{}, 1.0f / 60.0f);
    expect_actions(controls.actions(), {0.6f, 0.0f, 0.25f, false, true}, "scripted");
    // Clearing has to reach the controls through a new frame and an update. The empty expected
    // value stands for no throttle, brake or steer and both buttons off.
    in.clear_actions();
    frame(in);
    controls.update(in.state(), CanvasMapping{}, 1.0f / 60.0f);
    expect_actions(controls.actions(), {}, "cleared");
}

TEST(DrivingControls, UnknownControlTypeChangesNothing) {
    DrivingControls controls;
    ASSERT_TRUE(controls.set_control_type(2));
    // Numbers above and below the accepted ones are refused with false, and the type set by the
    // last accepted call stays in place.
    EXPECT_FALSE(controls.set_control_type(4));
    EXPECT_FALSE(controls.set_control_type(-1));
    EXPECT_EQ(controls.control_type(), ControlType::wheel);
}

TEST(DrivingControls, SwitchingOffOnScreenControlsLetsGoOfThem) {
    ScriptedInput in;
    DrivingControls controls;
    frame(in, [&](ScriptedInput& s) { s.touch_down(1, controls.buttons().layout().pedals.throttle.centre()); });
    controls.update(in.state(), CanvasMapping{}, 1.0f / 60.0f);
    // Proves that the finger really has hold of the throttle. Without this, the zero at the end
    // would also pass if the touch had missed the button.
    ASSERT_FLOAT_EQ(controls.actions().throttle, 1.0f);
    // The finger is never lifted, so the throttle can fall to 0 just because switching off drops
    // the touch.
    controls.set_on_screen_enabled(false);
    frame(in);
    controls.update(in.state(), CanvasMapping{}, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(controls.actions().throttle, 0.0f);
}

TEST(DrivingControls, HeldControlsDriveNothingUntilReleased) {
    ScriptedInput in;
    DrivingControls controls;
    const glm::vec2 throttle = controls.buttons().layout().pedals.throttle.centre();
    // Set before the first update, so the controls never see the inputs below while free to drive.
    controls.set_held(true);
    // Every source at once: keys, a pad's trigger, a finger on the throttle and scripted actions.
    frame(in, [&](ScriptedInput& s) {
        s.set_key(SDL_SCANCODE_UP, true);
        s.connect_gamepad(true);
        s.set_gamepad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f);
        s.touch_down(1, throttle);
        s.set_actions({1.0f, 0.0f, 1.0f, true, true});
    });
    // The update comes before the next frame so that the first pass sees the frame in which
    // everything was pressed. Later passes see the same inputs as plain holds, and neither kind
    // may get through.
    for (int i = 0; i < 10; ++i) {
        controls.update(in.state(), CanvasMapping{}, 1.0f / 60.0f);
        frame(in);
    }
    expect_actions(controls.actions(), {}, "held");

    // At GO what is still held drives at once.
    controls.set_held(false);
    // No input is sent again here, and by now the presses are several frames old. Full throttle
    // therefore has to come from what is down at the moment, not from a fresh press.
    controls.update(in.state(), CanvasMapping{}, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(controls.actions().throttle, 1.0f);
}

TEST(DrivingControls, PadsShowWithTouchAndHideWithKeysOrGamepad) {
    struct Step {
        const char* what;
        std::function<void(ScriptedInput&)> act;
        bool visible;
    };
    // The steps share one input and one set of controls, so their order matters. Letting go of a
    // key or lifting a finger keeps the last answer, and the last two steps release the earlier
    // device in the same frame so that just the new one is active.
    const Step steps[] = {
        {"start", [](ScriptedInput&) {}, true},
        {"a key", [](ScriptedInput& s) { s.set_key(SDL_SCANCODE_W, true); }, false},
        {"key let go", [](ScriptedInput& s) { s.set_key(SDL_SCANCODE_W, false); }, false},
        {"a finger", [](ScriptedInput& s) { s.touch_down(1, {100, 100}); }, true},
        {"finger up", [](ScriptedInput& s) { s.touch_up(1); }, true},
        {"a pad button", [](ScriptedInput& s) { s.connect_gamepad(true); s.set_gamepad_button(SDL_CONTROLLER_BUTTON_A, true); }, false},
        {"a mouse press", [](ScriptedInput& s) { s.set_gamepad_button(SDL_CONTROLLER_BUTTON_A, false); s.set_mouse_button(MouseButton::left, true); }, true},
        {"a pad trigger", [](ScriptedInput& s) { s.set_mouse_button(MouseButton::left, false); s.set_gamepad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f); }, false},
    };
    ScriptedInput in;
    DrivingControls controls;
    for (const Step& step : steps) {
        frame(in, step.act);
        controls.update(in.state(), CanvasMapping{}, 1.0f / 60.0f);
        EXPECT_EQ(controls.pads_visible(), step.visible) << step.what;
    }
    // The setting wins over the device in use.
    controls.set_pad_visibility(PadVisibility::always);
    // The trigger step left the pads hidden, and no update runs in between, so the setting must
    // take effect straight away.
    EXPECT_TRUE(controls.pads_visible());
    controls.set_pad_visibility(PadVisibility::never);
    // A new finger would bring the pads back in automatic mode, which makes it the input to try
    // against the never setting.
    frame(in, [](ScriptedInput& s) { s.touch_down(2, {50, 50}); });
    controls.update(in.state(), CanvasMapping{}, 1.0f / 60.0f);
    EXPECT_FALSE(controls.pads_visible());
    EXPECT_EQ(pad_visibility_from_name("auto"), PadVisibility::automatic);
    // An unknown name gives no value instead of a default, leaving the fallback to the caller.
    EXPECT_EQ(pad_visibility_from_name("sometimes"), std::nullopt);
}

// The player's bindings: a key drives one action only, the stored text comes back as it went, and
// a text with parts that do not read keeps the defaults there and says which.
TEST(Bindings, ReboundKeysDriveAndTheStoredTextComesBack) {
    Bindings b = Bindings::defaults();
    b.bind_key(Action::throttle, SDL_SCANCODE_I);
    b.bind_key(Action::steer_left, SDL_SCANCODE_W);  // W leaves the throttle
    b.bind_pad(Action::reset, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    EXPECT_EQ(b.keys_of(Action::throttle)[0], SDL_SCANCODE_I);
    EXPECT_EQ(b.keys_of(Action::throttle)[1], SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(Bindings::from_text(b.to_text()), b);

    ScriptedInput in;
    in.set_bindings(b);
    in.connect_gamepad(true);
    frame(in, [](ScriptedInput& s) {
        s.set_key(SDL_SCANCODE_I, true);
        s.set_key(SDL_SCANCODE_W, true);
        s.set_gamepad_button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    });
    expect_actions(keyboard_actions(in.state()), {1, 0, -1, false, false}, "I and W rebound");
    EXPECT_TRUE(gamepad_actions(in.state()).reset);

    std::string problems;
    const Bindings read = Bindings::from_text("throttle=I,,;fly=F,,;brake=NoSuchKey,,;nitro=N", &problems);
    EXPECT_EQ(read.keys_of(Action::throttle)[0], SDL_SCANCODE_I);
    EXPECT_EQ(read.keys_of(Action::brake), Bindings::defaults().keys_of(Action::brake));
    EXPECT_EQ(read.keys_of(Action::nitro)[0], SDL_SCANCODE_N);
    EXPECT_NE(problems.find("fly"), std::string::npos) << problems;
    EXPECT_NE(problems.find("NoSuchKey"), std::string::npos) << problems;
    EXPECT_EQ(Bindings::from_text(""), Bindings::defaults());
}
