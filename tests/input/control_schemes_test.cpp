// The four phone control schemes and the drag tracker, driven by scripted touches, mouse and sensors.
#include "engine/input/drag_tracker.h"
#include "engine/input/driving_controls.h"
#include "input_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace engine::input;
using input_test::frame;

namespace {

constexpr float dt = 1.0f / 60.0f;
constexpr float pi = std::numbers::pi_v<float>;

// Accelerometer reading of a device turned clockwise by `angle` radians (gravity reads upwards).
glm::vec3 gravity_at(float angle) { return {-std::sin(angle) * 9.81f, std::cos(angle) * 9.81f, 0.0f}; }

glm::vec2 on_circle(glm::vec2 centre, float radius, float bearing) {
    return centre + radius * glm::vec2(std::cos(bearing), std::sin(bearing));
}

enum class Gesture { left, right, brake };

// Performs a gesture over one second of frames on a scheme's own controls.
void perform(ControlType type, Gesture g, ScriptedInput& in, DrivingControls& c, int i) {
    const float side = g == Gesture::left ? -1.0f : 1.0f;
    switch (type) {
        case ControlType::buttons: {
            const auto& l = c.buttons().layout();
            const Rect& r = g == Gesture::left ? l.left : g == Gesture::right ? l.right : l.pedals.brake;
            if (i == 0) in.touch_down(1, r.centre());
            break;
        }
        case ControlType::tilt:
            if (g == Gesture::brake) {
                if (i == 0) in.touch_down(1, c.tilt().layout().brake.centre());
            } else {
                in.set_sensors(true, gravity_at(side * 0.5f), true, {0, 0, 0});
            }
            break;
        case ControlType::wheel: {
            if (g == Gesture::brake) {
                if (i == 0) in.touch_down(1, c.wheel().layout().pedals.brake.centre());
                break;
            }
            // From the top of the wheel half a turn round, 6 degrees a frame.
            const glm::vec2 centre = c.wheel().layout().wheel.centre();
            const float bearing = -pi / 2 + side * std::min(i, 30) * (pi / 30);
            if (i == 0) in.touch_down(1, on_circle(centre, 100, bearing));
            else in.touch_move(1, on_circle(centre, 100, bearing));
            break;
        }
        case ControlType::joystick: {
            const glm::vec2 centre = c.joystick().layout().stick.centre();
            const glm::vec2 to = g == Gesture::brake ? glm::vec2(0, 200) : glm::vec2(side * 200, 0);
            if (i == 0) in.touch_down(1, centre);
            else in.touch_move(1, centre + to);
            break;
        }
    }
}

}  // namespace

TEST(ControlSchemes, EachSchemeSteersLeftAndRightAndBrakes) {
    const ControlType types[] = {ControlType::buttons, ControlType::tilt, ControlType::wheel, ControlType::joystick};
    for (ControlType type : types) {
        for (Gesture g : {Gesture::left, Gesture::right, Gesture::brake}) {
            ScriptedInput in;
            DrivingControls controls;
            ASSERT_TRUE(controls.set_control_type(static_cast<int>(type)));
            for (int i = 0; i < 60; ++i) {
                frame(in, [&](ScriptedInput& s) { perform(type, g, s, controls, i); });
                controls.update(in.state(), CanvasMapping{}, dt);
            }
            const DrivingActions& a = controls.actions();
            const std::string what = "type " + std::to_string(static_cast<int>(type)) + " gesture " +
                                     std::to_string(static_cast<int>(g));
            switch (g) {
                case Gesture::left: EXPECT_LT(a.steer, -0.3f) << what; break;
                case Gesture::right: EXPECT_GT(a.steer, 0.3f) << what; break;
                case Gesture::brake:
                    EXPECT_FLOAT_EQ(a.brake, 1.0f) << what;
                    EXPECT_FLOAT_EQ(a.throttle, 0.0f) << what;
                    EXPECT_NEAR(a.steer, 0.0f, 1e-6f) << what;
                    break;
            }
        }
    }
}

TEST(ControlSchemes, LayoutWithoutABrakeIsRefused) {
    DrivingControls c;
    ButtonLayout buttons = c.buttons().layout();
    buttons.pedals.brake = {};
    EXPECT_FALSE(c.buttons().set_layout(buttons));
    EXPECT_FALSE(c.buttons().layout().pedals.brake.empty());

    PedalLayout pedals = c.tilt().layout();
    pedals.brake = {};
    EXPECT_FALSE(c.tilt().set_layout(pedals));

    WheelLayout wheel = c.wheel().layout();
    wheel.wheel = {};
    EXPECT_FALSE(c.wheel().set_layout(wheel));

    JoystickLayout stick = c.joystick().layout();
    stick.stick = {0, 0, 0, 100};
    EXPECT_FALSE(c.joystick().set_layout(stick));
}

TEST(ControlSchemes, SwapSidesMirrorsTheControls) {
    ScriptedInput in;
    ButtonScheme scheme;
    scheme.settings.swap_sides = true;
    const CanvasMapping canvas;  // 1280 wide
    const Rect left = scheme.layout().left;
    frame(in, [&](ScriptedInput& s) { s.touch_down(1, left.mirrored(1280).centre()); });
    scheme.update(in.state(), canvas, dt);
    EXPECT_TRUE(scheme.visual().left);
    EXPECT_EQ(scheme.visual().layout.left.x, 1280 - left.x - left.w);
    EXPECT_LT(scheme.actions().steer, 0.0f);

    // The unswapped place is now something else (or nothing), never the left button.
    frame(in, [&](ScriptedInput& s) {
        s.touch_up(1);
        s.touch_down(2, left.centre());
    });
    scheme.update(in.state(), canvas, dt);
    EXPECT_FALSE(scheme.visual().left);
}

TEST(ButtonScheme, MultiTouchSteersWhileTheOtherFingerHoldsThrottle) {
    ScriptedInput in;
    ButtonScheme scheme;  // steer in 0.25 s, return 0.15 s
    const CanvasMapping canvas;
    auto run = [&](int frames, const std::function<void(ScriptedInput&)>& first = {}) {
        for (int i = 0; i < frames; ++i) {
            frame(in, i == 0 ? first : std::function<void(ScriptedInput&)>{});
            scheme.update(in.state(), canvas, dt);
        }
    };
    run(1, [&](ScriptedInput& s) {
        s.touch_down(1, scheme.layout().right.centre());
        s.touch_down(2, scheme.layout().pedals.throttle.centre());
    });
    EXPECT_NEAR(scheme.actions().steer, dt / 0.25f, 1e-5f);  // eases in, no jump to full lock
    EXPECT_FLOAT_EQ(scheme.actions().throttle, 1.0f);
    EXPECT_TRUE(scheme.visual().right);
    EXPECT_TRUE(scheme.visual().pedals.throttle);

    run(15);
    EXPECT_FLOAT_EQ(scheme.actions().steer, 1.0f);

    // The steering finger slides onto the left button: back through centre, then left.
    run(1, [&](ScriptedInput& s) { s.touch_move(1, scheme.layout().left.centre()); });
    EXPECT_NEAR(scheme.actions().steer, 1.0f - dt / 0.15f, 1e-5f);
    run(30);
    EXPECT_FLOAT_EQ(scheme.actions().steer, -1.0f);

    // Lifting the steering finger returns the wheels; the throttle finger keeps driving.
    run(1, [](ScriptedInput& s) { s.touch_up(1); });
    EXPECT_GT(scheme.actions().steer, -1.0f);
    EXPECT_LT(scheme.actions().steer, 0.0f);
    run(10);
    EXPECT_FLOAT_EQ(scheme.actions().steer, 0.0f);
    EXPECT_FLOAT_EQ(scheme.actions().throttle, 1.0f);

    // Both steering buttons at once cancel out.
    run(20, [&](ScriptedInput& s) {
        s.touch_down(3, scheme.layout().left.centre());
        s.touch_down(4, scheme.layout().right.centre());
    });
    EXPECT_FLOAT_EQ(scheme.actions().steer, 0.0f);
}

TEST(WheelScheme, DeadZoneSensitivityAndReturnToCentre) {
    ScriptedInput in;
    WheelScheme wheel;  // 450 degrees to full lock, dead zone 0.1
    const CanvasMapping canvas;
    const glm::vec2 centre = wheel.layout().wheel.centre();
    auto turn_to = [&](float degrees_from_top, bool first) {
        const glm::vec2 at = on_circle(centre, 100, -pi / 2 + degrees_from_top * pi / 180);
        frame(in, [&](ScriptedInput& s) { first ? s.touch_down(1, at) : s.touch_move(1, at); });
        wheel.update(in.state(), canvas, dt);
    };

    turn_to(0, true);
    for (int d = 5; d <= 30; d += 5) turn_to(static_cast<float>(d), false);
    EXPECT_NEAR(wheel.wheel_angle(), 30 * pi / 180, 1e-4f);
    EXPECT_FLOAT_EQ(wheel.actions().steer, 0.0f);  // 30 of 450 degrees is inside the dead zone

    for (int d = 35; d <= 180; d += 5) turn_to(static_cast<float>(d), false);
    EXPECT_NEAR(wheel.actions().steer, (180.0f / 450.0f - 0.1f) / 0.9f, 1e-4f);
    wheel.settings.sensitivity = 2.0f;  // half the rotation is full lock now
    turn_to(180, false);
    EXPECT_NEAR(wheel.actions().steer, (360.0f / 450.0f - 0.1f) / 0.9f, 1e-4f);
    wheel.settings.sensitivity = 1.0f;

    // Let go: it springs back at 900 degrees a second, not at once.
    frame(in, [](ScriptedInput& s) { s.touch_up(1); });
    wheel.update(in.state(), canvas, dt);
    EXPECT_NEAR(wheel.wheel_angle(), (180.0f - 15.0f) * pi / 180, 1e-4f);
    EXPECT_FALSE(wheel.visual().grabbed);
    for (int i = 0; i < 12; ++i) {
        frame(in);
        wheel.update(in.state(), canvas, dt);
    }
    EXPECT_FLOAT_EQ(wheel.wheel_angle(), 0.0f);
    EXPECT_FLOAT_EQ(wheel.actions().steer, 0.0f);
}

TEST(WheelScheme, TurningPastFullLockStopsAndPedalsIgnoreTheWheelFinger) {
    ScriptedInput in;
    WheelScheme wheel;
    const CanvasMapping canvas;
    const glm::vec2 centre = wheel.layout().wheel.centre();
    frame(in, [&](ScriptedInput& s) { s.touch_down(1, on_circle(centre, 100, -pi / 2)); });
    wheel.update(in.state(), canvas, dt);
    // Two full turns clockwise in 10 degree steps.
    for (int d = 10; d <= 720; d += 10) {
        frame(in, [&](ScriptedInput& s) { s.touch_move(1, on_circle(centre, 100, -pi / 2 + d * pi / 180)); });
        wheel.update(in.state(), canvas, dt);
    }
    EXPECT_NEAR(wheel.wheel_angle(), 450 * pi / 180, 1e-4f);
    EXPECT_FLOAT_EQ(wheel.actions().steer, 1.0f);

    // The wheel finger wanders over the brake: it still holds the wheel and brakes nothing.
    frame(in, [&](ScriptedInput& s) { s.touch_move(1, wheel.layout().pedals.brake.centre()); });
    wheel.update(in.state(), canvas, dt);
    EXPECT_TRUE(wheel.visual().grabbed);
    EXPECT_FLOAT_EQ(wheel.actions().brake, 0.0f);
}

TEST(JoystickScheme, OffsetIsClampedToTheRadiusWithDeadZoneAndReturn) {
    ScriptedInput in;
    JoystickScheme stick;
    const CanvasMapping canvas;
    const Rect base = stick.layout().stick;
    const glm::vec2 centre = base.centre();
    const float radius = base.w / 2;
    struct Case {
        glm::vec2 offset;
        glm::vec2 expect_knob;
        float steer, throttle, brake;
    };
    const float dz = 0.1f;
    const Case cases[] = {
        {{3 * radius, 0}, {radius, 0}, 1, 0, 0},                         // far right: clamped
        {{0, -2 * radius}, {0, -radius}, 0, 1, 0},                       // up the screen: throttle
        {{0, 0.5f * radius}, {0, 0.5f * radius}, 0, 0, (0.5f - dz) / (1 - dz)},  // half down: some brake
        {{-0.05f * radius, 0}, {-0.05f * radius, 0}, 0, 0, 0},           // inside the dead zone
        {{-1.2f * radius, -1.2f * radius}, {-radius / std::sqrt(2.0f), -radius / std::sqrt(2.0f)},
         -(1 / std::sqrt(2.0f) - dz) / (1 - dz), (1 / std::sqrt(2.0f) - dz) / (1 - dz), 0},
    };
    for (const Case& c : cases) {
        frame(in, [&](ScriptedInput& s) { s.touch_down(1, centre); });
        stick.update(in.state(), canvas, dt);
        frame(in, [&](ScriptedInput& s) { s.touch_move(1, centre + c.offset); });
        stick.update(in.state(), canvas, dt);
        EXPECT_NEAR(stick.visual().knob_offset.x, c.expect_knob.x, 1e-3f);
        EXPECT_NEAR(stick.visual().knob_offset.y, c.expect_knob.y, 1e-3f);
        EXPECT_NEAR(stick.actions().steer, c.steer, 1e-4f) << c.offset.x << "," << c.offset.y;
        EXPECT_NEAR(stick.actions().throttle, c.throttle, 1e-4f) << c.offset.x << "," << c.offset.y;
        EXPECT_NEAR(stick.actions().brake, c.brake, 1e-4f) << c.offset.x << "," << c.offset.y;

        frame(in, [](ScriptedInput& s) { s.touch_up(1); });
        stick.update(in.state(), canvas, dt);
        EXPECT_EQ(stick.stick(), glm::vec2(0.0f));
        EXPECT_FALSE(stick.visual().grabbed);
    }
}

TEST(JoystickScheme, ADragThatStartsOutsideTheBaseDoesNothing) {
    ScriptedInput in;
    JoystickScheme stick;
    const Rect base = stick.layout().stick;
    frame(in, [&](ScriptedInput& s) { s.touch_down(1, {base.x + base.w + 50, base.y}); });
    stick.update(in.state(), CanvasMapping{}, dt);
    frame(in, [&](ScriptedInput& s) { s.touch_move(1, base.centre()); });
    stick.update(in.state(), CanvasMapping{}, dt);
    EXPECT_FALSE(stick.visual().grabbed);
    EXPECT_EQ(stick.stick(), glm::vec2(0.0f));
}

namespace {

// Runs the tilt scheme with fixed sensor readings for `seconds` of frames.
void hold(TiltScheme& tilt, ScriptedInput& in, float seconds, glm::vec3 accel, glm::vec3 gyro, bool has_gyro = true) {
    in.set_sensors(true, accel, has_gyro, gyro);
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) {
        frame(in);
        tilt.update(in.state(), CanvasMapping{}, dt);
    }
}

}  // namespace

TEST(TiltScheme, SlowGyroDriftIsRejected) {
    ScriptedInput in;
    TiltScheme tilt;
    hold(tilt, in, 60, gravity_at(0), {0, 0, 0.004f});  // integrated, a minute of this is 14 degrees
    EXPECT_FLOAT_EQ(tilt.tilt_angle(), 0.0f);

    // A bias over the threshold is held near level by the accelerometer, not left to run away.
    hold(tilt, in, 60, gravity_at(0), {0, 0, 0.02f});
    EXPECT_LT(std::abs(tilt.tilt_angle()), 0.03f);
}

TEST(TiltScheme, FollowsTheGyroAtOnceAndConvergesToTheAccelerometerSlowly) {
    ScriptedInput in;
    TiltScheme tilt;
    hold(tilt, in, 0.5f, gravity_at(0), {0, 0, 0});
    ASSERT_NEAR(tilt.tilt_angle(), 0.0f, 1e-6f);

    // Turned clockwise at 1 rad/s for a fifth of a second: the gyro sees it at once.
    hold(tilt, in, 0.2f, gravity_at(0), {0, 0, -1.0f});
    EXPECT_GT(tilt.tilt_angle(), 0.15f);

    // The accelerometer says 0.3 rad and the gyro is still: pulled there, but not in one jump.
    hold(tilt, in, 1.0f / 60, gravity_at(0.3f), {0, 0, 0});
    const float after_one_frame = tilt.tilt_angle();
    hold(tilt, in, 6, gravity_at(0.3f), {0, 0, 0});
    EXPECT_NEAR(tilt.tilt_angle(), 0.3f, 0.005f);
    EXPECT_GT(std::abs(after_one_frame - 0.3f), 0.01f);

    // Steer is the sideways part of gravity over the factor of 4.
    EXPECT_NEAR(tilt.actions().steer, SDL_STANDARD_GRAVITY * std::sin(tilt.tilt_angle()) / 4.0f, 1e-5f);
}

TEST(TiltScheme, ADeviceLyingFlatKeepsItsLastAngle) {
    ScriptedInput in;
    TiltScheme tilt;
    hold(tilt, in, 3, gravity_at(0.2f), {0, 0, 0}, /*has_gyro=*/false);
    ASSERT_NEAR(tilt.tilt_angle(), 0.2f, 0.01f);
    hold(tilt, in, 3, {0, 0, 9.81f}, {0, 0, 0}, false);
    EXPECT_NEAR(tilt.tilt_angle(), 0.2f, 0.01f);
    hold(tilt, in, 1, {NAN, 0, 0}, {NAN, 0, NAN});  // a broken reading is ignored
    EXPECT_TRUE(std::isfinite(tilt.tilt_angle()));
}

TEST(TiltScheme, DesktopEmulatesTiltWithMousePositionOrQE) {
    ScriptedInput in;
    TiltScheme tilt;
    auto step = [&](const std::function<void(ScriptedInput&)>& f) {
        frame(in, f);
        tilt.update(in.state(), CanvasMapping{}, dt);
    };
    step([](ScriptedInput& s) { s.set_pointer({1280, 360}, false); });  // right edge of the window
    EXPECT_TRUE(tilt.visual().emulated);
    EXPECT_GT(tilt.actions().steer, 0.9f);

    // Clicking the brake on the left does not swing the tilt over.
    step([&](ScriptedInput& s) { s.set_pointer(tilt.layout().brake.centre(), true); });
    EXPECT_GT(tilt.actions().steer, 0.9f);
    EXPECT_FLOAT_EQ(tilt.actions().brake, 1.0f);

    step([](ScriptedInput& s) {
        s.set_pointer({640, 360}, false);
        s.set_key(SDL_SCANCODE_Q, true);
    });
    const float first = tilt.tilt_angle();
    for (int i = 0; i < 30; ++i) step({});
    EXPECT_GT(first, -0.5f);  // eased in
    EXPECT_FLOAT_EQ(tilt.tilt_angle(), -0.5f);
    EXPECT_LT(tilt.actions().steer, -0.9f);
}

TEST(DragTracker, DragThatBeganOverTheRegionReportsItsMotion) {
    ScriptedInput in;
    DragTracker drag;
    const Rect car{100, 100, 200, 200};
    auto step = [&](const std::function<void(ScriptedInput&)>& f) {
        frame(in, f);
        drag.update(in.state(), car);
    };
    step([](ScriptedInput& s) { s.set_pointer({150, 150}, true); });
    EXPECT_TRUE(drag.dragging());
    EXPECT_EQ(drag.delta(), glm::vec2(0.0f));

    step([](ScriptedInput& s) { s.set_pointer({400, 160}, true); });  // leaving the region keeps the drag
    EXPECT_TRUE(drag.dragging());
    EXPECT_FLOAT_EQ(drag.axis_x(), 25.0f);
    EXPECT_EQ(drag.total_delta(), glm::vec2(250, 10));

    step([](ScriptedInput& s) { s.set_pointer({400, 160}, false); });
    EXPECT_FALSE(drag.dragging());
    EXPECT_FLOAT_EQ(drag.axis_x(), 0.0f);

    // A press that starts outside never drags, even when it moves over the region.
    step([](ScriptedInput& s) { s.set_pointer({10, 10}, true); });
    step([](ScriptedInput& s) { s.set_pointer({150, 150}, true); });
    EXPECT_FALSE(drag.dragging());
}
