// The car's driving model on a flat test ground: top speed, nitrous, fuel, reset, steering, brakes, reverse.
#include <gtest/gtest.h>

#include <algorithm>

#include "packages/vehicle/vehicle_model.h"

namespace ph = engine::physics;
namespace vh = pkg::vehicle;

namespace {

// Both loops that step the car use this length, and it also weights the yaw rates summed into
// angles. Limits set per step hang on it: a drop of 0.15 m/s in one step means 15 m/s², and a
// different step would shift that meaning.
constexpr float kDt = 0.01f;

// A 4 km square of flat ground with its top at y = 0: big enough never to drive off.
struct Track {
    // Tests declare the Track before the car, so the car is destroyed first, while the world still
    // exists.
    ph::World world;
    Track() {
        ph::BodyDesc ground;
        ground.user_id = 1;
        // The box takes half extents: 2000 gives the 4 km side, and a half height of 1 around y =
        // -1 puts the top at 0.
        ground.shape = ph::ShapeDesc::box({2000, 1, 2000});
        ground.position = {0, -1, 0};
        ground.mass = 0.0f;
        world.create_body(ground);
    }

    // The default pose hangs the car 1 m above the ground, so it first has to drop onto its
    // wheels. Tests that need it at rest drive it with empty input before measuring.
    std::unique_ptr<vh::VehicleModel> car(const vh::VehicleParams& p = {}, glm::vec3 pos = {0, 1, 0},
                                          glm::quat rot = {1, 0, 0, 0}) {
        return std::make_unique<vh::VehicleModel>(world, p, pos, rot, 100);
    }

    // Runs `seconds` of driving; `each` sees the car after every step.
    void drive(vh::VehicleModel& car, const vh::VehicleInput& in, float seconds, auto&& each) {
        // Adding 0.5 before the cast rounds to the nearest step. Without it a quotient such as
        // 199.99999 for 2 s would be cut to 199 steps.
        const int steps = static_cast<int>(seconds / kDt + 0.5f);
        for (int i = 0; i < steps; ++i) {
            // The model acts on the input first and the world then moves the bodies, so `each`
            // sees the result of this step's input and not of the one before.
            car.update(in, kDt);
            world.step(kDt);
            each(car);
        }
    }
    void drive(vh::VehicleModel& car, const vh::VehicleInput& in, float seconds) {
        drive(car, in, seconds, [](vh::VehicleModel&) {});
    }
};

vh::VehicleInput throttle(float t = 1.0f, float steer = 0.0f) {
    vh::VehicleInput in;
    in.throttle = t;
    in.steer = steer;
    return in;
}

// Turns the car's own nose direction, -Z, into world space and takes its x part: 0 when heading
// along -Z, positive when pointing to the right of it. A roll about the car's length leaves it
// unchanged, which lets the reset test compare headings taken on the roof and on the wheels.
float heading_x(const vh::VehicleModel& car, const ph::World& world) {
    return (world.rotation(car.chassis()) * glm::vec3(0, 0, -1)).x;
}

}  // namespace

TEST(VehicleModel, SettlesOnItsWheelsAndDrivesNoseFirst) {
    Track t;
    auto car = t.car();
    t.drive(*car, {}, 2.0f);
    for (int w = 0; w < vh::VehicleModel::kWheels; ++w) EXPECT_TRUE(car->wheel_contact(w)) << w;
    EXPECT_LT(car->speed_ms(), 0.05f);
    EXPECT_FALSE(car->is_upside_down());
    const float idle_pitch = car->engine_pitch();
    t.drive(*car, throttle(), 2.0f);
    EXPECT_GT(car->forward_speed_ms(), 5.0f);
    EXPECT_LT(t.world.position(car->chassis()).z, -5.0f) << "the nose is -Z";
    EXPECT_GT(car->engine_pitch(), idle_pitch);
    // Wheels are drawn at the front and back of the car, front ones ahead.
    EXPECT_LT(car->wheel_pose(0).position.z, car->wheel_pose(2).position.z);
}

TEST(VehicleModel, ReachesAndHoldsItsTopSpeedAndNitrousRaisesIt) {
    Track t;
    vh::VehicleParams p;
    p.max_speed_kmh = 90.0f;
    auto car = t.car(p);
    t.drive(*car, throttle(), 12.0f);
    // The extremes start beyond reach so that the first sample replaces both. Tracking them over 3
    // s catches a speed that swings around the cap, which one reading at the end could miss.
    float lo = 1e9f, hi = 0.0f;
    t.drive(*car, throttle(), 3.0f, [&](vh::VehicleModel& c) {
        lo = std::min(lo, c.speed_kmh());
        hi = std::max(hi, c.speed_kmh());
    });
    EXPECT_GT(lo, 88.0f);
    EXPECT_LT(hi, 91.0f);

    vh::VehicleInput boost = throttle();
    boost.nitro = true;
    t.drive(*car, boost, 8.0f);
    EXPECT_TRUE(car->nitro_active());
    // With a cap of 90 the boosted speed must pass 126 km/h yet stay within 1 km/h of the cap
    // times the factor, so both checks can hold only with a nitro_factor above about 1.39.
    EXPECT_GT(car->speed_kmh(), 90.0f * 1.4f);
    EXPECT_LT(car->speed_kmh(), 90.0f * p.nitro_factor + 1.0f);
    // Off the nitrous it comes back down to the normal cap, without a jolt.
    float worst_drop = 0.0f, last = car->speed_ms();
    t.drive(*car, throttle(), 5.0f, [&](vh::VehicleModel& c) {
        // Keeps the largest loss within a single step. As `last` starts at the boosted speed, the
        // very first step off the nitrous is counted too.
        worst_drop = std::max(worst_drop, last - c.speed_ms());
        last = c.speed_ms();
    });
    EXPECT_NEAR(car->speed_kmh(), 90.0f, 1.5f);
    EXPECT_LT(worst_drop, 0.15f);  // about 12 m/s², a firm lift-off rather than a wall
}

TEST(VehicleModel, EmptyTankStopsTheEngineAndSignalsOnce) {
    Track t;
    vh::VehicleParams p;
    p.fuel_capacity = 1.0f;
    p.fuel_consumption = 0.5f;
    auto car = t.car(p);
    int signals = 0;
    float dry_at = -1.0f, time = 0.0f;
    t.drive(*car, throttle(), 4.0f, [&](vh::VehicleModel& c) {
        time += kDt;
        // The signal is polled after every step. The tank is dry for about the last two of the
        // four seconds, so a count of one means it is not reported again on each step while empty.
        if (c.take_out_of_fuel()) {
            ++signals;
            dry_at = time;
        }
    });
    EXPECT_EQ(signals, 1);
    EXPECT_NEAR(dry_at, 2.0f, 0.02f);  // 1 unit at 0.5 per second of full throttle
    // Compared exactly: the last draw has to end at zero, not at a tiny remainder or below it.
    EXPECT_EQ(car->fuel(), 0.0f);
    EXPECT_FALSE(car->engine_running());
    EXPECT_EQ(car->engine_pitch(), 0.0f);
    car->start_engine();
    EXPECT_FALSE(car->engine_running()) << "no start on an empty tank";
    const float coasting = car->speed_ms();
    // The bool adds 0 or 1 to the same counter, so a repeated signal while coasting on the empty
    // tank would show as 2 below.
    t.drive(*car, throttle(), 2.0f, [&](vh::VehicleModel& c) { signals += c.take_out_of_fuel(); });
    EXPECT_LT(car->speed_ms(), coasting);
    EXPECT_EQ(signals, 1);

    // With consumption off the tank stays as it is and the engine pulls again.
    car->set_fuel(0.5f);
    car->set_fuel_consumption(false);
    // The start comes after the refuelling because the attempt on the empty tank left the engine
    // off.
    car->start_engine();
    ASSERT_TRUE(car->engine_running());
    const float before = car->speed_ms();
    t.drive(*car, throttle(), 2.0f);
    EXPECT_EQ(car->fuel(), 0.5f);
    EXPECT_GT(car->speed_ms(), before + 3.0f);
}

TEST(VehicleModel, StoppedEngineGivesNoThrust) {
    Track t;
    auto car = t.car();
    // Lets the drop from the starting height die out, so that the low speed limit below measures
    // thrust and not the fall.
    t.drive(*car, {}, 1.0f);
    car->stop_engine();
    t.drive(*car, throttle(), 2.0f);
    EXPECT_LT(car->speed_ms(), 0.1f);
    car->start_engine();
    t.drive(*car, throttle(), 2.0f);
    EXPECT_GT(car->speed_ms(), 5.0f);
}

TEST(VehicleModel, ResetRightsACarOnItsRoofWhereItLies) {
    Track t;
    // The right factor applies first: a yaw of 0.7 rad, then half a turn about world Z. The nose
    // goes from (0, 0, -1) to about (-0.64, 0, -0.76) and then (0.64, 0, -0.76), so heading_x is
    // about 0.64 while the up axis points down.
    const glm::quat roof = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 0, 1)) *
                           glm::angleAxis(0.7f, glm::vec3(0, 1, 0));
    auto car = t.car({}, {10, 2, -4}, roof);
    t.drive(*car, {}, 3.0f);
    ASSERT_TRUE(car->is_upside_down());
    // Place and heading are taken after the car has come to lie still, since the drop may shift it
    // away from where it was created.
    const glm::vec3 lay = t.world.position(car->chassis());
    const float heading_before = heading_x(*car, t.world);

    car->reset();
    // Checked with no step in between: reset must change the pose itself and not leave the
    // righting to the simulation.
    EXPECT_FALSE(car->is_upside_down());
    EXPECT_NEAR(heading_x(*car, t.world), heading_before, 1e-3f) << "keeps the way it was heading";
    const glm::vec3 placed = t.world.position(car->chassis());
    float peak_speed = 0.0f;
    t.drive(*car, {}, 1.5f, [&](vh::VehicleModel& c) { peak_speed = std::max(peak_speed, c.speed_ms()); });
    for (int w = 0; w < vh::VehicleModel::kWheels; ++w) EXPECT_TRUE(car->wheel_contact(w)) << w;
    EXPECT_LT(peak_speed, 0.3f) << "it must stand at rest, not drop or bounce";
    const glm::vec3 settled = t.world.position(car->chassis());
    EXPECT_NEAR(settled.x, lay.x, 0.05f);
    EXPECT_NEAR(settled.z, lay.z, 0.05f);
    // The height right after the reset must already be the one the springs settle at, within 3 cm.
    // Placed higher the car would drop, placed lower it would be pushed up.
    EXPECT_NEAR(settled.y, placed.y, 0.03f);
}

TEST(VehicleModel, SteeringTurnsTheWayAsked) {
    struct Case {
        float steer;
        float sign;  // of the yaw: + turns left (anticlockwise seen from above)
    };
    for (const Case c : {Case{-1.0f, 1.0f}, Case{1.0f, -1.0f}, Case{0.0f, 0.0f}}) {
        SCOPED_TRACE(c.steer);
        Track t;
        auto car = t.car();
        t.drive(*car, throttle(), 2.5f);
        float turned = 0.0f;
        t.drive(*car, throttle(0.5f, c.steer), 1.5f, [&](vh::VehicleModel& v) {
            // Sums yaw rate times step into the angle turned, in radians. Unlike a heading read
            // from the pose, the sum does not wrap after half a turn.
            turned += t.world.angular_velocity(v.chassis()).y * kDt;
        });
        if (c.sign == 0.0f) {
            EXPECT_NEAR(turned, 0.0f, 1e-3f);
            EXPECT_NEAR(heading_x(*car, t.world), 0.0f, 1e-3f);
        } else {
            // Multiplying by the sign turns both directions into one check: at least 0.5 rad,
            // about 29 degrees, towards the side asked.
            EXPECT_GT(turned * c.sign, 0.5f);
        }
        EXPECT_FALSE(car->is_upside_down());
        for (int w = 0; w < vh::VehicleModel::kWheels; ++w) EXPECT_TRUE(car->wheel_contact(w)) << w;
    }
}

TEST(VehicleModel, SteeringLockShrinksWithSpeed) {
    // Full lock held over the same 15 m of road turns the slow car further.
    auto turn_over_distance = [](float speed_kmh) {
        Track t;
        vh::VehicleParams p;
        // The speed cap sets the entry speed: after 8 s of full throttle each car should be
        // running near its own cap.
        p.max_speed_kmh = speed_kmh;
        auto car = t.car(p);
        t.drive(*car, throttle(), 8.0f);
        const glm::vec3 start = t.world.position(car->chassis());
        float turned = 0.0f;
        // Distance is the straight line from the start point. A car circling tightly might not get
        // 15 m away, so the guard ends the loop after 2000 steps, 20 s of driving.
        for (int guard = 0; glm::length(t.world.position(car->chassis()) - start) < 15.0f && guard < 2000; ++guard) {
            car->update(throttle(1.0f, -1.0f), kDt);
            t.world.step(kDt);
            turned += t.world.angular_velocity(car->chassis()).y * kDt;
        }
        return turned;
    };
    EXPECT_GT(turn_over_distance(30.0f), turn_over_distance(100.0f) * 1.3f);
}

TEST(VehicleModel, BrakeStopsTheCarThenHoldingItReverses) {
    Track t;
    auto car = t.car();
    t.drive(*car, throttle(), 4.0f);
    ASSERT_GT(car->forward_speed_ms(), 12.0f);
    vh::VehicleInput brake;
    brake.brake = 1.0f;
    float stop_time = 0.0f;
    bool stopped = false;
    t.drive(*car, brake, 6.0f, [&](vh::VehicleModel& c) {
        // The flag latches at the first step below 0.5 m/s, so stop_time holds just the steps
        // before it and leaves out the reversing that follows.
        if (!stopped && c.forward_speed_ms() < 0.5f) stopped = true;
        if (!stopped) stop_time += kDt;
    });
    EXPECT_TRUE(stopped);
    EXPECT_LT(stop_time, 3.0f);
    // Still holding the brake after the stop: it backs up, no faster than its reverse speed.
    EXPECT_LT(car->forward_speed_ms(), -3.0f);
    // Times 3.6 turns m/s into km/h: -3 m/s is -10.8 km/h. The limit allows 1 km/h beyond the
    // reverse speed.
    EXPECT_GT(car->forward_speed_ms() * 3.6f, -vh::VehicleParams{}.reverse_speed_kmh - 1.0f);
}

TEST(VehicleModel, HandbrakeLetsTheTailSlide) {
    // Same entry and lock: with the handbrake on the rear lets go and the car yaws further.
    auto yaw_after = [](bool handbrake) {
        Track t;
        auto car = t.car();
        t.drive(*car, throttle(), 3.5f);
        vh::VehicleInput in = throttle(0.0f, 1.0f);
        in.handbrake = handbrake;
        float turned = 0.0f;
        // Steering right gives a negative yaw rate, so subtracting it makes the angle positive and
        // the two runs can be compared as a ratio.
        t.drive(*car, in, 1.0f, [&](vh::VehicleModel& v) { turned -= t.world.angular_velocity(v.chassis()).y * kDt; });
        return turned;
    };
    const float gripping = yaw_after(false);
    // The gripping car has to turn noticeably itself, or the 1.2 ratio below would compare against
    // almost nothing.
    EXPECT_GT(gripping, 0.2f);
    EXPECT_GT(yaw_after(true), gripping * 1.2f);
}

TEST(VehicleModel, WheelsStandOnGroundThroughATriggerVolume) {
    Track t;
    ph::BodyDesc zone;
    zone.user_id = 2;
    zone.shape = ph::ShapeDesc::box({20, 5, 20});
    zone.mass = 0.0f;
    zone.trigger = true;
    t.world.create_body(zone);
    auto car = t.car();
    t.drive(*car, {}, 2.0f);
    for (int w = 0; w < vh::VehicleModel::kWheels; ++w) EXPECT_TRUE(car->wheel_contact(w)) << w;
    // Contact flags alone do not tell at what height the car is carried. The chassis must also
    // stand clear of the ground.
    EXPECT_GT(t.world.position(car->chassis()).y, 0.3f);
}

TEST(VehicleModel, BadParametersFallBackToADrivableCar) {
    vh::VehicleParams p;
    p.suspension_stiffness = -3.0f;
    const auto error = p.check();
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("suspension_stiffness"), std::string::npos);
    EXPECT_FALSE(vh::VehicleParams{}.check());
    Track t;
    auto car = t.car(p);
    // The constructor swaps the rejected value for the default. Everything else in `p` is default
    // already, so this does not show whether one field or the whole set is replaced.
    EXPECT_EQ(car->params().suspension_stiffness, vh::VehicleParams{}.suspension_stiffness);
    vh::VehicleInput junk;
    // NaN spreads through any sum it enters, and 40 is far past the full lock of 1 used in the
    // other tests. The car must take both for a second and stay upright.
    junk.throttle = NAN;
    junk.steer = 40.0f;
    t.drive(*car, junk, 1.0f);
    EXPECT_FALSE(car->is_upside_down());
}

TEST(VehicleModel, AKnockRocksTheCarButABlastStillThrowsIt) {
    auto tilt_after = [](glm::vec3 linear, glm::vec3 angular) {
        Track t;
        auto car = t.car();
        t.drive(*car, {}, 1.0f);
        // Writing the velocities directly gives the same knock whatever the car's mass, once the
        // first second has let it settle.
        t.world.set_linear_velocity(car->chassis(), linear);
        t.world.set_angular_velocity(car->chassis(), angular);
        float most = 0.0f;
        t.drive(*car, {}, 2.0f, [&](vh::VehicleModel& v) {
            const float up = (t.world.rotation(v.chassis()) * glm::vec3(0, 1, 0)).y;
            // Rounding can push `up` slightly past 1, where acos returns NaN, hence the clamp. An
            // `up` of 0.906 is a tilt of 25 degrees, 0 is 90.
            most = std::max(most, glm::degrees(std::acos(std::clamp(up, -1.0f, 1.0f))));
        });
        return most;
    };
    // A barrel or kerb under one side spins it about its length; on its wheels it only rocks.
    EXPECT_LT(tilt_after({0, 1, 0}, {0, 0, 6}), 25.0f);
    // Same limit for a spin about the car's width, which pitches it nose to tail.
    EXPECT_LT(tilt_after({0, 1, 0}, {5, 0, 0}), 25.0f);
    // A blast lifts it fast as well: that spin is left alone and rolls it over.
    EXPECT_GT(tilt_after({0, 9, 0}, {0, 0, 6}), 90.0f);
}

TEST(VehicleModel, LockShrinksWithSpeedToTheSameSidewaysPull) {
    const vh::VehicleParams p;
    EXPECT_FLOAT_EQ(vh::steer_lock_rad(p, 0.0f), glm::radians(p.max_steer_deg));
    EXPECT_FLOAT_EQ(vh::steer_lock_rad(p, 3.0f), glm::radians(p.max_steer_deg));
    const float wheelbase = 2.0f * p.wheel_half_base;
    for (float v : {10.0f, 20.0f, 30.0f}) {
        // Turning radius is wheelbase / tan(lock), so v² / radius is the sideways acceleration.
        // For it to stay constant tan(lock) must fall with v²: going from 10 to 20 m/s leaves a
        // quarter.
        const float a = v * v * std::tan(vh::steer_lock_rad(p, v)) / wheelbase;
        EXPECT_NEAR(a, p.steer_lock_accel, 1e-3f) << v;
    }
    // With the last argument true the lock is more than doubled at the same speed, so its sideways
    // pull is beyond steer_lock_accel.
    EXPECT_GT(vh::steer_lock_rad(p, 20.0f, true), vh::steer_lock_rad(p, 20.0f) * 2.0f);
}
