// Keyboard, mouse, pointer, touch, gamepad and sensor state fed from synthetic SDL events.
#include "input_test_support.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace engine::input;
using input_test::finger_event;
using input_test::frame;
using input_test::key_event;
using input_test::mouse_button;
using input_test::mouse_motion;

TEST(Keyboard, PressedHeldReleasedAcrossFrames) {
    InputSystem sys;
    frame(sys, {key_event(SDL_SCANCODE_W, true)});
    EXPECT_TRUE(sys.state().key_pressed(SDL_SCANCODE_W));
    EXPECT_TRUE(sys.state().key_held(SDL_SCANCODE_W));
    // Lookup by name must reach the same key as lookup by scancode.
    EXPECT_TRUE(sys.state().key_held("W"));

    // Held on, with auto-repeat: still held, not pressed again.
    frame(sys, {key_event(SDL_SCANCODE_W, true, /*repeat=*/true)});
    EXPECT_FALSE(sys.state().key_pressed(SDL_SCANCODE_W));
    EXPECT_TRUE(sys.state().key_held(SDL_SCANCODE_W));

    frame(sys, {key_event(SDL_SCANCODE_W, false)});
    // In the frame of the release the key already reads as not held, so released and held are
    // never both true for a plain key-up.
    EXPECT_TRUE(sys.state().key_released(SDL_SCANCODE_W));
    EXPECT_FALSE(sys.state().key_held(SDL_SCANCODE_W));

    // A frame without events still has to run, since starting a new frame is what clears the
    // released mark.
    frame(sys, {});
    EXPECT_FALSE(sys.state().key_released(SDL_SCANCODE_W));
}

TEST(Keyboard, TapWithinOneFrameIsSeenAsPressAndRelease) {
    InputSystem sys;
    // The key is up at the end of the frame before and at the end of this one. Comparing those two
    // states would miss the tap, so presses and releases have to be recorded as the events arrive.
    frame(sys, {key_event(SDL_SCANCODE_SPACE, true), key_event(SDL_SCANCODE_SPACE, false)});
    EXPECT_TRUE(sys.state().key_pressed("space"));
    EXPECT_TRUE(sys.state().key_released("space"));
    EXPECT_FALSE(sys.state().key_held("space"));
}

TEST(Keyboard, NamesMapToScancodesAndUnknownNamesReadAsUp) {
    // Upper and lower case are mixed on purpose, because names must match whatever their case.
    const std::tuple<const char*, SDL_Scancode> names[] = {
        {"a", SDL_SCANCODE_A},        {"Z", SDL_SCANCODE_Z},           {"0", SDL_SCANCODE_0},
        {"1", SDL_SCANCODE_1},        {"left shift", SDL_SCANCODE_LSHIFT}, {"Enter", SDL_SCANCODE_RETURN},
        {"f12", SDL_SCANCODE_F12},    {"up", SDL_SCANCODE_UP},
    };
    for (const auto& [name, code] : names) {
        ScriptedInput in;
        // Setting a key by name returns whether the name is known, and it is checked inside the
        // callback, where the call is made. Each name gets a fresh input, so a key left down by an
        // earlier row cannot make a wrong mapping pass.
        frame(in, [&](ScriptedInput& s) { EXPECT_TRUE(s.set_key(name, true)) << name; });
        EXPECT_TRUE(in.state().key_held(code)) << name;
    }
    ScriptedInput in;
    frame(in, [](ScriptedInput& s) { EXPECT_FALSE(s.set_key("hyperspace", true)); });
    // Reading an unknown name is harmless and gives false, so a misspelt binding looks like a key
    // that is never pressed.
    EXPECT_FALSE(in.state().key_held("hyperspace"));
    EXPECT_FALSE(in.state().key_held("f13"));
}

TEST(Keyboard, LosingFocusLetsGoOfEverything) {
    InputSystem sys;
    frame(sys, {key_event(SDL_SCANCODE_W, true), mouse_button(SDL_BUTTON_LEFT, true, 5, 5)});
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // No key-up or button-up is sent here. The focus event alone must let go, or W would stay held
    // if its release went to another window.
    frame(sys, {focus});
    EXPECT_FALSE(sys.state().key_held(SDL_SCANCODE_W));
    // Letting go this way still counts as a release, so code waiting for that edge is not left
    // hanging.
    EXPECT_TRUE(sys.state().key_released(SDL_SCANCODE_W));
    EXPECT_FALSE(sys.state().pointer_held());
}

TEST(Mouse, MouseXIsPixelDeltaTimesATenthAndResetsEachFrame) {
    InputSystem sys;
    // Position first, then movement. The movements add up over the frame: 15 - 5 = 10 pixels gives
    // 1.0 on Mouse X, and 0 - 2 = -2 gives 0.2 on Mouse Y once the sign is flipped. The position
    // is simply the last one reported.
    frame(sys, {mouse_motion(115, 50, 15, 0), mouse_motion(110, 48, -5, -2)});
    EXPECT_FLOAT_EQ(sys.state().mouse_delta().x, 10.0f);
    EXPECT_FLOAT_EQ(sys.state().axis("Mouse X"), 1.0f);
    EXPECT_FLOAT_EQ(sys.state().axis("Mouse Y"), 0.2f);  // y grows upwards
    EXPECT_EQ(sys.state().mouse_position(), glm::vec2(110, 48));

    frame(sys, {});
    EXPECT_FLOAT_EQ(sys.state().axis("Mouse X"), 0.0f);
    EXPECT_FLOAT_EQ(sys.state().axis("No Such Axis"), 0.0f);
}

TEST(Mouse, ButtonsAndWheel) {
    InputSystem sys;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // Just the fractional wheel field is filled in and the whole-number one stays 0, so the 2
    // expected below must come from this field.
    wheel.wheel.preciseY = 2.0f;
    frame(sys, {mouse_button(SDL_BUTTON_RIGHT, true, 3, 4), wheel});
    EXPECT_TRUE(sys.state().mouse_pressed(MouseButton::right));
    EXPECT_FALSE(sys.state().mouse_held(MouseButton::left));
    EXPECT_EQ(sys.state().wheel(), glm::vec2(0, 2));
    frame(sys, {mouse_button(SDL_BUTTON_RIGHT, false, 3, 4)});
    EXPECT_TRUE(sys.state().mouse_released(MouseButton::right));
    // Wheel travel belongs to one frame, like mouse movement, and is back to 0 without any event
    // to reset it.
    EXPECT_EQ(sys.state().wheel(), glm::vec2(0, 0));
}

TEST(Pointer, MouseIsThePointerUntilAFingerTouches) {
    InputSystem sys;
    // SDL gives finger positions as fractions of the window, so the size must be known before they
    // can become pixels: 0.5 of 1000 by 500 is (500, 250).
    sys.set_window_size(1000, 500);
    frame(sys, {mouse_button(SDL_BUTTON_LEFT, true, 40, 30)});
    EXPECT_TRUE(sys.state().pointer_pressed_this_frame());
    EXPECT_EQ(sys.state().pointer_position(), glm::vec2(40, 30));
    frame(sys, {mouse_button(SDL_BUTTON_LEFT, false, 40, 30)});
    EXPECT_TRUE(sys.state().pointer_released_this_frame());

    frame(sys, {finger_event(SDL_FINGERDOWN, 7, 0.5f, 0.5f)});
    EXPECT_TRUE(sys.state().pointer_pressed_this_frame());
    EXPECT_EQ(sys.state().pointer_position(), glm::vec2(500, 250));
    // A finger that is not down gives a null pointer, so this stops the test before the next line
    // reads through it.
    ASSERT_NE(sys.state().finger(7), nullptr);
    EXPECT_EQ(sys.state().finger(7)->normalised, glm::vec2(0.5f, 0.5f));

    // A second finger does not take over the pointer; the first one's motion drives Mouse X.
    frame(sys, {finger_event(SDL_FINGERDOWN, 8, 0.9f, 0.9f), finger_event(SDL_FINGERMOTION, 7, 0.52f, 0.5f)});
    EXPECT_FALSE(sys.state().pointer_pressed_this_frame());
    EXPECT_TRUE(sys.state().finger(7)->moved);
    EXPECT_TRUE(sys.state().finger(8)->began);
    // Finger 7 moved by 0.02 of a 1000 pixel window, which is 20 pixels and 2.0 after the factor
    // of a tenth. Finger 8 landing far away must add nothing.
    EXPECT_FLOAT_EQ(sys.state().axis("Mouse X"), 2.0f);

    frame(sys, {finger_event(SDL_FINGERUP, 7, 0.52f, 0.5f)});
    // A lifted finger stays in the list for the frame in which it ends, so that readers can see
    // it, and is gone in the next. The pointer is released with it even though finger 8 is still
    // down, and finger 8 is the one left in the list.
    EXPECT_TRUE(sys.state().finger(7)->ended);
    EXPECT_TRUE(sys.state().pointer_released_this_frame());
    frame(sys, {});
    EXPECT_EQ(sys.state().finger(7), nullptr);
    EXPECT_EQ(sys.state().fingers().size(), 1u);
}

TEST(Pointer, TouchesAreNotCountedTwiceThroughSdlsMouseEmulation) {
    InputSystem sys;
    // SDL can make mouse events out of touches and touches out of mouse events, marking each with
    // a special device id. The real event arrives as well, so these copies must be dropped or one
    // press would act twice.
    frame(sys, {mouse_button(SDL_BUTTON_LEFT, true, 10, 10, SDL_TOUCH_MOUSEID),
                mouse_motion(12, 10, 2, 0, SDL_TOUCH_MOUSEID),
                finger_event(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID)});
    EXPECT_FALSE(sys.state().mouse_held(MouseButton::left));
    EXPECT_FLOAT_EQ(sys.state().axis("Mouse X"), 0.0f);
    EXPECT_TRUE(sys.state().fingers().empty());
}

TEST(Pointer, FingerThatTouchesAndLiftsInOneFrameStillCounts) {
    InputSystem sys;
    // Like the key tap, both edges fall in one frame: the press must be reported although the
    // pointer is no longer held at its end.
    frame(sys, {finger_event(SDL_FINGERDOWN, 3, 0.1f, 0.1f), finger_event(SDL_FINGERUP, 3, 0.1f, 0.1f)});
    EXPECT_TRUE(sys.state().pointer_pressed_this_frame());
    EXPECT_FALSE(sys.state().pointer_held());
}

TEST(Gamepad, StickDeadZoneIsRadialAndRescaled) {
    struct Case {
        float x, y, expect_x;
    };
    // The stick's length is what is tested and rescaled: 0.575 becomes (0.575 - 0.15) / 0.85 =
    // 0.5. In the diagonal row the length is about 0.906, so x comes out near 0.098. A dead zone
    // applied to each axis separately would turn that x of 0.1 into 0.
    const Case cases[] = {
        {0.10f, 0.0f, 0.0f},                      // inside the 0.15 dead zone
        {-0.15f, 0.0f, 0.0f},                     // on its edge
        {0.575f, 0.0f, 0.5f},                     // halfway through the rest of the travel
        {1.0f, 0.0f, 1.0f},
        {-1.0f, 0.0f, -1.0f},
        {0.1f, 0.9f, 0.1f / std::hypot(0.1f, 0.9f) * (std::hypot(0.1f, 0.9f) - 0.15f) / 0.85f},  // a diagonal keeps its x
    };
    for (const Case& c : cases) {
        ScriptedInput in;
        in.connect_gamepad(true);
        // Both axes are set in the same frame because the result for x depends on y too.
        frame(in, [&](ScriptedInput& s) {
            s.set_gamepad_axis(SDL_CONTROLLER_AXIS_LEFTX, c.x);
            s.set_gamepad_axis(SDL_CONTROLLER_AXIS_LEFTY, c.y);
        });
        EXPECT_NEAR(in.state().gamepad_axis(SDL_CONTROLLER_AXIS_LEFTX), c.expect_x, 1e-5f) << c.x << "," << c.y;
    }
}

TEST(Gamepad, EventsForAPadThatIsNotOpenAreIgnored) {
    InputSystem sys;
    SDL_Event button{};
    button.type = SDL_CONTROLLERBUTTONDOWN;
    // A button event names its pad by instance id, and no pad with this id has been opened, so A
    // must not register.
    button.cbutton.which = 42;
    button.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    SDL_Event added{};
    added.type = SDL_CONTROLLERDEVICEADDED;
    added.cdevice.which = 99;  // no such device: logged, not fatal
    frame(sys, {button, added});
    EXPECT_FALSE(sys.state().gamepad_connected());
    EXPECT_FALSE(sys.state().gamepad_button_held(SDL_CONTROLLER_BUTTON_A));
    // With no pad open, rumble reports failure through its return value.
    EXPECT_FALSE(sys.rumble(1.0f, 1.0f, 100));
}

// Hot-plug through SDL itself, with a virtual controller: SDL without video, as in headless runs.
TEST(Gamepad, HotPlugOpensAndClosesAController) {
    // Some environments cannot start the controller subsystem, which says nothing about the input
    // code, so the test is skipped there and not failed.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << SDL_GetError();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // One bit for each button, counted from the lowest. Shifting 1 by the count and subtracting 1
    // sets exactly that many bits, so the six axes on the next line give 63.
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "test pad";

    {
        // The inner block destroys the input system, and with it any controller it still holds,
        // before the subsystem is shut down at the end.
        InputSystem sys;
        const int device = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(device, 0) << SDL_GetError();
        // One frame driven by SDL itself. The update comes first because it turns changes on the
        // virtual pad into events, which are then handled between the start and end of the frame.
        auto pump = [&] {
            SDL_GameControllerUpdate();
            sys.begin_frame();
            SDL_Event e;
            while (SDL_PollEvent(&e)) sys.handle_event(e);
            sys.end_frame();
        };
        pump();
        ASSERT_TRUE(sys.state().gamepad_connected());
        EXPECT_NE(sys.rumble_handle(), nullptr);

        // SDL finds a joystick by instance id only while it is open, so a valid result also
        // confirms that the input system opened the pad.
        SDL_Joystick* joystick = SDL_JoystickFromInstanceID(sys.state().gamepads().front().id);
        ASSERT_NE(joystick, nullptr);
        // These calls merely store the new values on the virtual pad. They reach the input state
        // at the next pump, where the largest raw axis value, 32767, reads as 1.0.
        SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
        pump();
        EXPECT_TRUE(sys.state().gamepad_button_pressed(SDL_CONTROLLER_BUTTON_A));
        EXPECT_FLOAT_EQ(sys.state().gamepad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT), 1.0f);

        // Detaching takes the device index returned by the attach call, not the instance id used
        // for the lookup above.
        SDL_JoystickDetachVirtual(device);
        pump();
        EXPECT_FALSE(sys.state().gamepad_connected());
        // The handle must go back to null with the pad, so that nobody rumbles a controller that
        // has been closed.
        EXPECT_EQ(sys.rumble_handle(), nullptr);
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

TEST(Sensors, AbsentWhenTheSensorSubsystemIsNotRunning) {
    InputSystem sys;
    // This test never starts the sensor subsystem, so opening devices has to get by without it and
    // report both sensors as absent.
    sys.open_devices();
    EXPECT_FALSE(sys.state().has_accelerometer());
    EXPECT_FALSE(sys.state().has_gyroscope());
}

TEST(Scripted, KeysAndPointerPersistAndEdgesLastOneFrame) {
    ScriptedInput in;
    frame(in, [](ScriptedInput& s) {
        s.set_key("d", true);
        s.set_pointer({100, 100}, true);
    });
    EXPECT_TRUE(in.state().key_pressed(SDL_SCANCODE_D));
    EXPECT_TRUE(in.state().pointer_pressed_this_frame());

    // The key is not mentioned again and yet stays held. The pointer moves 30 pixels while down,
    // which gives 3.0 on Mouse X.
    frame(in, [](ScriptedInput& s) { s.set_pointer({130, 100}, true); });
    EXPECT_TRUE(in.state().key_held(SDL_SCANCODE_D));
    EXPECT_FALSE(in.state().key_pressed(SDL_SCANCODE_D));
    EXPECT_TRUE(in.state().pointer_held());
    EXPECT_FLOAT_EQ(in.state().axis("Mouse X"), 3.0f);

    // Released at the same position, so the release edge shows up without any movement to go with
    // it.
    frame(in, [](ScriptedInput& s) { s.set_pointer({130, 100}, false); });
    EXPECT_TRUE(in.state().pointer_released_this_frame());
    EXPECT_FLOAT_EQ(in.state().axis("Mouse X"), 0.0f);
}
