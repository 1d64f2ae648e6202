// Behaviour of the physics world: triggers, gravity and motion switches, forces, drag, contacts, rays, layers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/physics/world.h"

namespace ph = engine::physics;

namespace {

// Runs small scenes through the physics world at a fixed 10 ms step and checks the events, poses
// and velocities that come out. Most tests fill a fresh Rig with bodies, step it through run(),
// which tallies contact events by type, then compare the result with a value worked out by hand.
// State lives in the world inside the test, so tests do not affect one another. Sizes given to
// boxes are half extents, a mass of 0 makes a body static unless it is flagged kinematic, and
// events arrive as the result of each step.
constexpr float kDt = 0.01f;

// Ids are handed out in creation order from 1, so the body added first has the lowest user id.
// Tests that expect a particular side in e.a and e.b rely on that.
struct Rig {
    ph::World world;
    uint64_t next_id = 1;

    // The setup callables run in argument order after the basic fields are filled, so each can
    // override what add() set. A refused body fails the test with the world's message but does not
    // stop it, and the invalid id is still returned.
    ph::BodyId add(ph::ShapeDesc shape, const glm::vec3& pos, float mass, auto&&... setup) {
        ph::BodyDesc d;
        d.user_id = next_id++;
        d.shape = std::move(shape);
        d.position = pos;
        d.mass = mass;
        (setup(d), ...);
        std::string error;
        const ph::BodyId id = world.create_body(d, &error);
        EXPECT_TRUE(id.valid()) << error;
        return id;
    }
    // Half height 1 centred at y = -1 puts the top face at y = 0, so a box of half height 0.5
    // rests with its centre at 0.5.
    ph::BodyId ground() { return add(ph::ShapeDesc::box({50, 1, 50}), {0, -1, 0}, 0.0f); }

    struct Counts {
        int enter = 0, stay = 0, exit = 0, collide = 0;
    };
    // Each comparison adds 0 or 1, so one event raises at most one counter. The callback sees each
    // event after it is counted and before the next step is taken.
    Counts run(int steps, auto&& per_event) {
        Counts c;
        for (int i = 0; i < steps; ++i) {
            for (const ph::ContactEvent& e : world.step(kDt)) {
                c.enter += e.type == ph::ContactType::trigger_enter;
                c.stay += e.type == ph::ContactType::trigger_stay;
                c.exit += e.type == ph::ContactType::trigger_exit;
                c.collide += e.type == ph::ContactType::collision_enter;
                per_event(e);
            }
        }
        return c;
    }
    Counts run(int steps) {
        return run(steps, [](const ph::ContactEvent&) {});
    }
};

auto trigger = [](ph::BodyDesc& d) { d.trigger = true; };
auto no_gravity = [](ph::BodyDesc& d) { d.use_gravity = false; };
auto kinematic = [](ph::BodyDesc& d) { d.kinematic = true; };

// Each box is 2 m wide and they sit at x = -1 and x = 1, so together they span -2 to 2 and meet at
// x = 0. A body crossing that seam must not count as leaving and entering again.
ph::ShapeDesc two_box_compound() {
    return ph::ShapeDesc::compound({{ph::ShapeDesc::box({1, 1, 1}), {-1, 0, 0}, {1, 0, 0, 0}},
                                    {ph::ShapeDesc::box({1, 1, 1}), {1, 0, 0}, {1, 0, 0, 0}}});
}

}  // namespace

// The overlap is the trigger's width plus the ball's diameter: 2 + 0.5 = 2.5 m for the box and the
// hull, 4 + 0.5 = 4.5 m for the compound. Changing the ball's radius in the test changes these
// figures.
struct TriggerCase {
    ph::ShapeDesc shape;
    float overlap;  // metres of the ball's path during which it overlaps the trigger
};

class TriggerShapes : public ::testing::TestWithParam<TriggerCase> {};

TEST_P(TriggerShapes, BodyPassingThroughGivesOneEnterStaysAndOneExit) {
    Rig rig;
    const ph::BodyId zone = rig.add(GetParam().shape, {0, 0, 0}, 0.0f, trigger);
    // 200 steps at 5 m/s carry the ball 10 m, from x = -5 to about 5, well past the widest
    // trigger. Gravity is off so the path stays on the x axis.
    const ph::BodyId ball = rig.add(ph::ShapeDesc::sphere(0.25f), {-5, 0, 0}, 1.0f, no_gravity);
    rig.world.set_linear_velocity(ball, {5, 0, 0});

    int steps_inside = 0;
    const auto c = rig.run(200, [&](const ph::ContactEvent& e) {
        EXPECT_TRUE((e.a == zone && e.b == ball) || (e.a == ball && e.b == zone));
        // The first overlapping step reports an enter instead of a stay, hence the minus one
        // below: 2.5 / 0.05 = 50 steps gives 49 stays, and 4.5 / 0.05 = 90 gives 89.
        if (e.type == ph::ContactType::trigger_stay) ++steps_inside;
    });
    EXPECT_EQ(c.enter, 1);
    EXPECT_EQ(c.exit, 1);
    EXPECT_EQ(c.collide, 0);
    // At 5 m/s the ball covers 5 cm a step; margins may add a step either side.
    EXPECT_NEAR(steps_inside, GetParam().overlap / 0.05f - 1.0f, 2.0f);
    EXPECT_GT(rig.world.position(ball).x, 4.0f) << "a trigger must not stop the body";
}

INSTANTIATE_TEST_SUITE_P(Shapes, TriggerShapes,
                         ::testing::Values(TriggerCase{ph::ShapeDesc::box({1, 1, 1}), 2.5f},
                                           TriggerCase{two_box_compound(), 4.5f},
                                           TriggerCase{ph::ShapeDesc::convex_hull(
                                                           {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                                                            {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}),
                                                       2.5f}));

// An exit event means the bodies parted by moving. When either side is disabled or destroyed, or
// the pair is ended by hand first, the overlap has to vanish with no exit at all.
TEST(World, PairsEndSilentlyWhenASideIsDisabledOrDestroyed) {
    enum class End { disable_body, destroy_body, disable_trigger, end_pairs_then_disable };
    for (End how : {End::disable_body, End::destroy_body, End::disable_trigger, End::end_pairs_then_disable}) {
        SCOPED_TRACE(static_cast<int>(how));
        Rig rig;
        const ph::BodyId zone = rig.add(ph::ShapeDesc::box({2, 2, 2}), {0, 0, 0}, 0.0f, trigger);
        const ph::BodyId ball = rig.add(ph::ShapeDesc::sphere(0.5f), {0, 0, 0}, 1.0f, no_gravity);
        // The ball is created inside the zone, so the first step enters and the second stays. That
        // proves a live pair exists before it is cut off; without it the zero count below would
        // mean little.
        EXPECT_EQ(rig.run(1).enter, 1);
        EXPECT_EQ(rig.run(1).stay, 1);
        switch (how) {
            case End::disable_body: rig.world.set_enabled(ball, false); break;
            case End::destroy_body: rig.world.destroy_body(ball); break;
            case End::disable_trigger: rig.world.set_enabled(zone, false); break;
            case End::end_pairs_then_disable:
                rig.world.end_pairs(ball);
                rig.world.set_enabled(ball, false);
                break;
        }
        const auto after = rig.run(20);
        EXPECT_EQ(after.enter + after.stay + after.exit, 0);
    }
}

// The event list is held by reference while its bodies are destroyed, so destroying a body must
// leave the list intact. The zone has the lowest id and is therefore e.a in all three events,
// which means the second and third pass destroy an id that is already gone.
TEST(World, CallbackMayDestroyBothSidesWhileEventsAreRead) {
    Rig rig;
    rig.add(ph::ShapeDesc::box({2, 2, 2}), {0, 0, 0}, 0.0f, trigger);
    // Centres at -1, 0 and 1 with radius 0.3 leave gaps between the balls, so the step yields only
    // the three trigger events and no collisions.
    for (int i = 0; i < 3; ++i) rig.add(ph::ShapeDesc::sphere(0.3f), {float(i) - 1.0f, 0, 0}, 1.0f, no_gravity);
    const auto& events = rig.world.step(kDt);
    ASSERT_EQ(events.size(), 3u);
    for (const ph::ContactEvent& e : events) {
        rig.world.destroy_body(e.a);
        rig.world.destroy_body(e.b);
        EXPECT_FALSE(rig.world.is_valid(e.b));
    }
    EXPECT_EQ(rig.run(5).exit, 0);
    EXPECT_EQ(rig.world.stats().bodies, 0);
}

TEST(World, EventsComeSortedByUserIdWhateverTheCreationOrder) {
    ph::World world;
    // Bodies are made directly instead of through Rig because Rig would number them in creation
    // order, which is the very link this test has to break.
    auto make = [&](uint64_t id, glm::vec3 pos, bool is_trigger) {
        ph::BodyDesc d;
        d.user_id = id;
        d.shape = ph::ShapeDesc::sphere(0.4f);
        d.position = pos;
        d.trigger = is_trigger;
        d.mass = is_trigger ? 0.0f : 1.0f;
        d.use_gravity = false;
        world.create_body(d);
    };
    make(50, {0, 0, 0}, true);
    make(9, {0.1f, 0, 0}, false);
    make(70, {10, 0, 0}, true);
    make(3, {10.1f, 0, 0}, false);
    make(60, {-0.1f, 0, 0}, false);
    std::vector<std::pair<uint64_t, uint64_t>> got;
    for (const auto& e : world.step(kDt)) {
        // The filter matters: balls 9 and 60 lie 0.2 m apart with radius 0.4, so they also touch
        // each other and may report a collision.
        if (e.type == ph::ContactType::trigger_enter) got.emplace_back(e.user_a, e.user_b);
    }
    // Within a pair the lower id comes first, then pairs are ordered by their ids. The trigger can
    // be on either side: zone 50 is second against ball 9 and first against ball 60, so handlers
    // must not assume a position.
    const std::vector<std::pair<uint64_t, uint64_t>> want = {{3, 70}, {9, 50}, {50, 60}};
    EXPECT_EQ(got, want);
}

TEST(World, StaticAndKinematicBodiesMeetStaticTriggers) {
    for (bool is_kinematic : {false, true}) {
        SCOPED_TRACE(is_kinematic ? "kinematic" : "static");
        Rig rig;
        rig.add(ph::ShapeDesc::box({1, 1, 1}), {0, 0, 0}, 0.0f, trigger);
        const ph::BodyId solid = rig.add(ph::ShapeDesc::box({0.5f, 0.5f, 0.5f}), {5, 0, 0}, 0.0f,
                                         [&](ph::BodyDesc& d) { d.kinematic = is_kinematic; });
        EXPECT_EQ(rig.run(5).enter, 0);
        // Both routes end with the solid spanning x = 0 to 1, inside the zone's -1 to 1. The
        // static body is placed by set_position, the kinematic one is given a target that the next
        // step carries out. Five steps then give one enter and four stays.
        if (is_kinematic) {
            rig.world.move_kinematic(solid, {0.5f, 0, 0}, {1, 0, 0, 0});
        } else {
            rig.world.set_position(solid, {0.5f, 0, 0});
        }
        const auto c = rig.run(5);
        EXPECT_EQ(c.enter, 1);
        EXPECT_EQ(c.stay, 4);
    }
}

TEST(World, KinematicTriggerMeetsStaticTriggersButTwoStaticTriggersDoNot) {
    Rig rig;
    rig.add(ph::ShapeDesc::box({1, 1, 1}), {0, 0, 0}, 0.0f, trigger);
    rig.add(ph::ShapeDesc::box({1, 1, 1}), {0.5f, 0, 0}, 0.0f, trigger);
    EXPECT_EQ(rig.run(5).enter, 0) << "two static triggers overlapping report nothing";
    const ph::BodyId sensor = rig.add(ph::ShapeDesc::box({0.5f, 0.5f, 0.5f}), {8, 0, 0}, 0.0f, [](ph::BodyDesc& d) {
        d.kinematic = true;
        d.trigger = true;
    });
    EXPECT_EQ(rig.run(5).enter, 0);
    // At x = -1.2 the sensor spans -1.7 to -0.7. That reaches the first zone, which starts at -1,
    // but not the second, which starts at -0.5, so exactly one enter is due.
    rig.world.move_kinematic(sensor, {-1.2f, 0, 0}, {1, 0, 0, 0});
    EXPECT_EQ(rig.run(5).enter, 1) << "a sensor carried onto a trigger zone enters it";
}

TEST(World, RestingBodyInsideTriggerKeepsStayingWhileAsleep) {
    Rig rig;
    rig.ground();
    rig.add(ph::ShapeDesc::box({2, 2, 2}), {0, 1, 0}, 0.0f, trigger);
    const ph::BodyId box = rig.add(ph::ShapeDesc::box({0.5f, 0.5f, 0.5f}), {0, 0.5f, 0}, 1.0f);
    // The totals from run() are discarded because they include the floor: the zone reaches down to
    // y = -1 and the floor's top is at 0. Only events naming the box are counted here.
    auto of_box = [&](int steps) {
        Rig::Counts c;
        rig.run(steps, [&](const ph::ContactEvent& e) {
            if (e.a != box && e.b != box) return;  // the floor reaches into the trigger too
            c.enter += e.type == ph::ContactType::trigger_enter;
            c.stay += e.type == ph::ContactType::trigger_stay;
            c.exit += e.type == ph::ContactType::trigger_exit;
        });
        return c;
    };
    const auto c = of_box(400);
    EXPECT_TRUE(rig.world.is_sleeping(box));
    EXPECT_EQ(c.enter, 1);
    EXPECT_EQ(c.exit, 0);
    // The box is asleep by now, yet each of the ten steps must still report a stay, so stays
    // cannot depend on the body being simulated.
    EXPECT_EQ(of_box(10).stay, 10);
}

TEST(World, GravityOffHangsEvenAsleepAndFallsWhenSwitchedOn) {
    Rig rig;
    const ph::BodyId box = rig.add(ph::ShapeDesc::box({0.5f, 0.5f, 0.5f}), {0, 10, 0}, 1.0f, no_gravity);
    rig.run(300);
    // Exact equality is intended: with no force acting, 300 steps must not move the height by even
    // a rounding error.
    EXPECT_EQ(rig.world.position(box).y, 10.0f);
    EXPECT_TRUE(rig.world.is_sleeping(box));
    // The body is asleep here, so switching gravity on also has to wake it; otherwise it would
    // stay at 10 instead of dropping to about 5.1.
    rig.world.set_use_gravity(box, true);
    rig.run(100);
    // One second of free fall from rest: about 4.9 m (explicit Euler adds one step's worth).
    EXPECT_NEAR(rig.world.position(box).y, 10.0f - 0.5f * 9.81f, 0.1f);
}

TEST(World, KinematicBodyIgnoresGravityPushesDynamicBodiesAndFallsWhenReleased) {
    Rig rig;
    rig.ground();
    const ph::BodyId pusher = rig.add(ph::ShapeDesc::box({0.5f, 0.5f, 0.5f}), {-3, 0.5f, 0}, 5.0f);
    const ph::BodyId crate = rig.add(ph::ShapeDesc::box({0.5f, 0.5f, 0.5f}), {0, 0.5f, 0}, 1.0f);
    rig.world.set_kinematic(pusher, true);
    // Placed 2.5 m above its resting height, the pusher would fall in the next 50 steps if gravity
    // still acted on it.
    rig.world.set_position(pusher, {-3, 3, 0});
    rig.run(50);
    EXPECT_EQ(rig.world.position(pusher).y, 3.0f);
    rig.world.set_position(pusher, {-3, 0.5f, 0});
    for (int i = 0; i < 150; ++i) {
        // The target is worked out from the start position, not added up, so rounding does not
        // build up. Steps of 0.02 m make 2 m/s, and the 150th target is -3 + 3 = 0. The pusher's
        // face is then at 0.5, which puts the crate's centre near 1.
        rig.world.move_kinematic(pusher, {-3.0f + 0.02f * float(i + 1), 0.5f, 0}, {1, 0, 0, 0});
        rig.world.step(kDt);
    }
    EXPECT_NEAR(rig.world.position(pusher).x, 0.0f, 1e-5f);
    EXPECT_GT(rig.world.position(crate).x, 0.9f) << "the kinematic box must push the crate along";
    rig.world.set_position(pusher, {-3, 3, 0});
    rig.world.set_kinematic(pusher, false);
    // The mass given at creation has to survive the kinematic spell, ready for when the body
    // becomes dynamic again.
    EXPECT_FLOAT_EQ(rig.world.mass(pusher), 5.0f);
    rig.run(200);
    EXPECT_NEAR(rig.world.position(pusher).y, 0.5f, 0.05f);
}

TEST(World, ImpulseLiftsAWreckSizedBody) {
    Rig rig;
    rig.ground();
    const ph::BodyId wreck = rig.add(ph::ShapeDesc::box({1, 0.75f, 2}), {0, 0.75f, 0}, 1000.0f);
    rig.run(300);
    ASSERT_TRUE(rig.world.is_sleeping(wreck));
    // The wreck is asleep, so the impulse must wake it too. The velocity changes at once, before
    // any step: 10000 / 1000 = 10 m/s.
    rig.world.add_impulse(wreck, {0, 10000, 0});
    EXPECT_NEAR(rig.world.linear_velocity(wreck).y, 10.0f, 1e-3f);
    float top = 0.0f;
    // The peak comes after 10 / 9.81, about 1.02 s, so 1.5 s of steps covers it. The expected
    // climb is 100 / 19.62, about 5.1 m above the resting height.
    for (int i = 0; i < 150; ++i) {
        rig.world.step(kDt);
        top = std::max(top, rig.world.position(wreck).y);
    }
    EXPECT_NEAR(top - 0.75f, 10.0f * 10.0f / (2 * 9.81f), 0.3f);  // v² / 2g
}

// The fall-off is linear: speed = 100 / 2 * (1 - distance / 10), so 2.5 m gives 50 * 0.75 = 37.5.
// Distance runs to the body's position, not its surface: at 10 m the sphere's near side is only
// 9.5 m away, yet it gets nothing.
TEST(World, ExplosionFallsOffWithDistanceAndStopsAtTheRadius) {
    struct Case {
        float distance;
        float expected_speed;  // impulse 100 N·s, radius 10, mass 2
    };
    for (const Case c : {Case{0.0f, 50.0f}, Case{2.5f, 37.5f}, Case{5.0f, 25.0f}, Case{9.0f, 5.0f},
                         Case{10.0f, 0.0f}, Case{15.0f, 0.0f}}) {
        SCOPED_TRACE(c.distance);
        Rig rig;
        const glm::vec3 centre{1, 2, 3};
        // At distance 0 there is no direction away from the centre, and the body is expected to go
        // straight up.
        const glm::vec3 dir = c.distance > 0 ? glm::normalize(glm::vec3(1, 1, -1)) : glm::vec3(0, 1, 0);
        const ph::BodyId b = rig.add(ph::ShapeDesc::sphere(0.5f), centre + dir * c.distance, 2.0f, no_gravity);
        rig.world.add_explosion_force(b, 100.0f, centre, 10.0f, 0.0f, ph::ForceMode::impulse);
        const glm::vec3 v = rig.world.linear_velocity(b);
        EXPECT_NEAR(glm::length(v), c.expected_speed, 1e-3f);
        // A body left at rest has no direction, and normalizing a zero vector would give NaN.
        if (c.expected_speed > 0) {
            EXPECT_NEAR(glm::dot(glm::normalize(v), dir), 1.0f, 1e-5f);
        }
    }
}

TEST(World, DragDecaysSpeedByTheStepFormula) {
    Rig rig;
    const ph::BodyId b = rig.add(ph::ShapeDesc::sphere(0.5f), {0, 0, 0}, 1.0f, no_gravity, [](ph::BodyDesc& d) {
        d.drag = 2.0f;
        d.angular_drag = 0.5f;
    });
    rig.world.set_linear_velocity(b, {10, 0, 0});
    rig.world.set_angular_velocity(b, {0, 4, 0});
    rig.run(100);
    // Each step multiplies speed by 1 - drag * dt, here 0.98, so 100 steps leave about 1.326 m/s.
    // Continuous decay, 10 * exp(-2), would give about 1.353, and the tolerance is tight enough to
    // tell them apart.
    EXPECT_NEAR(rig.world.linear_velocity(b).x, 10.0f * std::pow(1.0f - 2.0f * kDt, 100.0f), 1e-4f);
    EXPECT_NEAR(rig.world.angular_velocity(b).y, 4.0f * std::pow(1.0f - 0.5f * kDt, 100.0f), 1e-4f);
    // A drag so high that one step would overshoot stops the body instead of reversing it.
    rig.world.set_drag(b, 500.0f);
    // 500 * 0.01 = 5 would make the factor -4 and fling the body backwards at 40 m/s, so the
    // factor has to be held at zero.
    rig.world.set_linear_velocity(b, {10, 0, 0});
    rig.run(1);
    EXPECT_EQ(rig.world.linear_velocity(b).x, 0.0f);
}

TEST(World, CollisionEnterCarriesBothIdsAPointAndTheImpactOnce) {
    Rig rig;
    const ph::BodyId floor = rig.ground();
    const ph::BodyId box = rig.add(ph::ShapeDesc::box({0.5f, 0.5f, 0.5f}), {2, 3, 1}, 1.0f);
    std::vector<ph::ContactEvent> hits;
    const auto c = rig.run(400, [&](const ph::ContactEvent& e) { hits.push_back(e); });
    ASSERT_EQ(c.collide, 1) << "resting afterwards must not enter again";
    const ph::ContactEvent& e = hits.front();
    EXPECT_EQ(e.a, floor);  // the floor was created first: the lower user id
    EXPECT_EQ(e.b, box);
    EXPECT_EQ(e.user_a, rig.world.user_id(floor));
    EXPECT_EQ(e.user_b, rig.world.user_id(box));
    EXPECT_NEAR(e.point.y, 0.0f, 0.05f);
    // The reported point may lie anywhere under the box's footprint, hence half its width plus a
    // small margin.
    EXPECT_NEAR(e.point.x, 2.0f, 0.55f);
    EXPECT_NEAR(e.normal.y, -1.0f, 1e-3f);  // on the box, pointing down at the floor
    // Dropped 2.5 m: it meets the floor at about 7 m/s.
    EXPECT_NEAR(e.relative_velocity.y, std::sqrt(2 * 9.81f * 2.5f), 0.3f);
    // The signs go together: the relative velocity is a's minus b's, so a still floor and a
    // falling box give a positive y, while the impulse points down along the normal.
    EXPECT_LT(e.impulse.y, -1.0f);
}

TEST(World, RaycastSkipsTriggersIgnoredBodiesAndMaskedLayers) {
    Rig rig;
    rig.add(ph::ShapeDesc::box({1, 1, 1}), {0, 0, -3}, 0.0f, trigger);
    const ph::BodyId near_wall = rig.add(ph::ShapeDesc::box({1, 1, 0.5f}), {0, 0, -6}, 0.0f,
                                         [](ph::BodyDesc& d) { d.layer = 4; });
    const ph::BodyId far_wall = rig.add(ph::ShapeDesc::box({1, 1, 0.5f}), {0, 0, -10}, 0.0f);

    // The direction has length 2 on purpose. Distances must still come out in metres: the wall's
    // near face is at -6 + 0.5 = -5.5, so 5.5 is expected and not 2.75. The trigger in front at z
    // = -3 is passed over.
    auto hit = rig.world.raycast({0, 0, 0}, {0, 0, -2}, 100.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, near_wall);
    EXPECT_NEAR(hit->distance, 5.5f, 1e-3f);
    EXPECT_NEAR(hit->point.z, -5.5f, 1e-3f);
    EXPECT_NEAR(hit->normal.z, 1.0f, 1e-4f);

    const ph::BodyId skip[] = {near_wall};
    hit = rig.world.raycast({0, 0, 0}, {0, 0, -1}, 100.0f, ph::kAllLayers, skip);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, far_wall);
    hit = rig.world.raycast({0, 0, 0}, {0, 0, -1}, 100.0f, ~(1u << 4));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, far_wall);

    // The range ends half a metre short of the wall, so there is no hit. A zero direction, below,
    // also counts as a miss and not an error.
    EXPECT_FALSE(rig.world.raycast({0, 0, 0}, {0, 0, -1}, 5.0f));
    EXPECT_FALSE(rig.world.raycast({0, 0, 0}, {0, 0, 0}, 100.0f));
}

// A bundle of rays must give exactly what each ray gives alone, over a clutter of shapes, triggers,
// layers, static and moving bodies and seams where two boxes meet (ties go to the same body).
TEST(World, RaycastBundleGivesEachRaysOwnHit) {
    Rig rig;
    rig.ground();
    // The five kinds of body take turns along x, while i * 7 % 11 scatters z over -5 to 5 without
    // a random source, so the clutter is the same on each run.
    for (int i = 0; i < 40; ++i) {
        const float x = -10.0f + 0.5f * static_cast<float>(i);
        const float z = static_cast<float>((i * 7) % 11) - 5.0f;
        const glm::quat turned = glm::angleAxis(0.2f * static_cast<float>(i), glm::vec3(0, 1, 0));
        switch (i % 5) {
            case 0: rig.add(ph::ShapeDesc::box({0.3f, 0.5f, 0.3f}), {x, 0.5f, z}, 0.0f); break;
            case 1:
                rig.add(ph::ShapeDesc::box({0.4f, 0.2f, 0.6f}), {x, 1.5f, z}, 0.0f,
                        [&](ph::BodyDesc& d) { d.rotation = turned; });
                break;
            case 2: rig.add(ph::ShapeDesc::sphere(0.4f), {x, 0.4f, z}, 2.0f); break;
            case 3: rig.add(ph::ShapeDesc::box({0.5f, 0.5f, 0.5f}), {x, 1.0f, z}, 0.0f, trigger); break;
            default:
                rig.add(two_box_compound(), {x, 2.5f, z}, 0.0f, [&](ph::BodyDesc& d) {
                    d.rotation = turned;
                    d.layer = 3;
                });
        }
    }
    // Two slabs overlapping with one top face: rays down the overlap tie.
    rig.add(ph::ShapeDesc::box({2, 0.5f, 2}), {12, 0.5f, 0}, 0.0f);
    // The slabs span x 10 to 14 and 11 to 15, both with their top at y = 1, so a ray straight down
    // between 11 and 14 meets two faces at the same distance.
    rig.add(ph::ShapeDesc::box({2, 0.5f, 2}), {13, 0.5f, 0}, 0.0f);
    rig.run(30);  // the spheres settle and the broadphase sorts its sets

    int hits = 0;
    // The second mask clears bit 3, the layer of the compounds, so the same rays are tried again
    // with those bodies left out.
    for (const uint32_t mask : {ph::kAllLayers, ~(1u << 3)}) {
        for (int n = 0; n < 60; ++n) {
            const float a = 0.37f * static_cast<float>(n);
            const glm::vec3 centre(-11.0f + 0.42f * static_cast<float>(n), 4.0f, std::sin(a) * 4.0f);
            const glm::vec3 dir(std::cos(a), -0.6f - 0.3f * std::sin(2.0f * a), std::sin(a) * 0.5f);
            std::vector<glm::vec3> origins;
            for (int k = 0; k < 9; ++k)
                origins.push_back(centre + 0.4f * glm::vec3(std::cos(0.8f * k), std::sin(1.3f * k), std::cos(0.5f * k)));
            // Result k belongs to ray k, so the output must be as long as the list of origins.
            std::vector<std::optional<ph::RayHit>> bundle(origins.size());
            rig.world.raycast_bundle(origins, dir, 9.0f, mask, bundle);
            for (size_t k = 0; k < origins.size(); ++k) {
                SCOPED_TRACE(testing::Message() << "bundle " << n << " ray " << k << " mask " << mask);
                const auto alone = rig.world.raycast(origins[k], dir, 9.0f, mask);
                ASSERT_EQ(alone.has_value(), bundle[k].has_value());
                if (!alone) continue;
                ++hits;
                EXPECT_EQ(alone->body, bundle[k]->body);
                // Compared exactly, not with a tolerance: the bundle has to reach the same floats
                // as a single ray.
                EXPECT_EQ(alone->distance, bundle[k]->distance);
                EXPECT_EQ(alone->normal, bundle[k]->normal);
            }
        }
    }
    // Guards against a hollow pass: 2 masks * 60 bundles * 9 rays make 1080 rays, and if nearly
    // all missed, the comparisons above would hardly run.
    EXPECT_GT(hits, 500);
    // Rays of their own directions and lengths skipping some bodies (a car's four wheels).
    const ph::BodyId skip[] = {ph::BodyId{2, 1}, ph::BodyId{7, 1}};
    for (int n = 0; n < 40; ++n) {
        const glm::vec3 centre(-11.0f + 0.6f * static_cast<float>(n), 2.0f, std::cos(0.5f * static_cast<float>(n)) * 3.0f);
        std::vector<ph::World::RayRequest> rays;
        for (int k = 0; k < 4; ++k) {
            // k % 2 picks the side in x and k / 2 the end in z, so k = 2 gives (-0.8, 0, 1.3).
            const glm::vec3 corner((k % 2) ? 0.8f : -0.8f, 0.0f, (k / 2) ? 1.3f : -1.3f);
            rays.push_back({centre + corner, glm::vec3(0.05f * static_cast<float>(k - n % 3), -1.0f, 0.02f * static_cast<float>(n % 5)),
                            1.5f + 0.25f * static_cast<float>(k)});
        }
        std::vector<std::optional<ph::RayHit>> bundle(rays.size());
        rig.world.raycast_bundle(rays, ph::kAllLayers, skip, bundle);
        for (size_t k = 0; k < rays.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "wheels " << n << " ray " << k);
            const auto alone = rig.world.raycast(rays[k].origin, rays[k].direction, rays[k].max_distance,
                                                 ph::kAllLayers, skip);
            ASSERT_EQ(alone.has_value(), bundle[k].has_value());
            if (!alone) continue;
            EXPECT_EQ(alone->body, bundle[k]->body);
            EXPECT_EQ(alone->distance, bundle[k]->distance);
            EXPECT_EQ(alone->point, bundle[k]->point);
        }
    }
    // Down the seam of the two slabs, and rays the bundle cannot cast.
    const glm::vec3 seam[] = {{12.5f, 3, 0}, {12.5f, 3, 0.3f}, {glm::vec3(NAN)}};
    std::optional<ph::RayHit> out[3];
    rig.world.raycast_bundle(seam, {0, -1, 0}, 5.0f, ph::kAllLayers, out);
    ASSERT_TRUE(out[0] && out[1]);
    EXPECT_EQ(out[0]->body, rig.world.raycast(seam[0], {0, -1, 0}, 5.0f)->body);
    EXPECT_FALSE(out[2]);
    // out still holds the hits of the previous call, so this also shows that a bundle with no
    // usable direction clears old results.
    rig.world.raycast_bundle(seam, {0, 0, 0}, 5.0f, ph::kAllLayers, out);
    EXPECT_FALSE(out[0]);
}

TEST(World, RaycastIsExactOnLargeBoxesFarFromTheirCentre) {
    // A road slab 4 km across, also rotated and inside a compound: the wheel rays of a car depend on it.
    Rig rig;
    const glm::quat turned = glm::angleAxis(0.3f, glm::vec3(0, 1, 0));
    rig.add(ph::ShapeDesc::box({2000, 1, 2000}), {0, -1, 0}, 0.0f, [&](ph::BodyDesc& d) { d.rotation = turned; });
    rig.add(ph::ShapeDesc::compound({{ph::ShapeDesc::box({1000, 1, 1000}), {0, -1, 0}, {1, 0, 0, 0}}}),
            {0, 0, 5000}, 0.0f);
    // The first four points lie on the turned slab; the last, at z = 5900, is only over the
    // compound, which covers z 4000 to 6000.
    for (const glm::vec3 p : {glm::vec3(0.3f, 0, -1.7f), glm::vec3(12.5f, 0, -262), glm::vec3(-700, 0, 1139.7f),
                              glm::vec3(1300, 0, -1300), glm::vec3(900, 0, 5900)}) {
        SCOPED_TRACE(p.z);
        // The ray starts 0.65 m above the surface and is 0.7 m long, so it reaches just 5 cm below
        // it. A small error in the hit distance far from the centre would already turn into a
        // miss.
        const auto hit = rig.world.raycast(p + glm::vec3(0, 0.65f, 0), {0, -1, 0}, 0.7f);
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->point.y, 0.0f, 1e-4f);
        EXPECT_NEAR(hit->normal.y, 1.0f, 1e-5f);
    }
    EXPECT_FALSE(rig.world.raycast({0, -1, 0}, {0, -1, 0}, 5.0f)) << "a ray from inside a box does not hit it";
}

TEST(World, LayerMatrixLetsBodiesPassThrough) {
    Rig rig;
    rig.add(ph::ShapeDesc::box({50, 1, 50}), {0, -1, 0}, 0.0f, [](ph::BodyDesc& d) { d.layer = 2; });
    const ph::BodyId ghost =
        rig.add(ph::ShapeDesc::sphere(0.5f), {0, 2, 0}, 1.0f, [](ph::BodyDesc& d) { d.layer = 7; });
    const ph::BodyId solid = rig.add(ph::ShapeDesc::sphere(0.5f), {3, 2, 0}, 1.0f);
    // Set as (7, 2) and read back as (2, 7): the matrix is symmetric. Layer 7 still collides with
    // itself, so only the named pair changes.
    rig.world.set_layers_collide(7, 2, false);
    EXPECT_FALSE(rig.world.layers_collide(2, 7));
    EXPECT_TRUE(rig.world.layers_collide(7, 7));
    rig.run(150);
    // The floor fills y = -2 to 0, so anything below -2 has gone right through. In 1.5 s of free
    // fall the ghost drops about 11 m.
    EXPECT_LT(rig.world.position(ghost).y, -2.0f);
    EXPECT_NEAR(rig.world.position(solid).y, 0.5f, 0.05f);
}

TEST(World, CapsuleAndStaticMeshCollide) {
    Rig rig;
    // Two triangles making a 20 m square floor at y = 0.
    rig.add(ph::ShapeDesc::triangle_mesh({{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}},
                                         {0, 2, 1, 0, 3, 2}),
            {0, 0, 0}, 0.0f);
    // The pill drops onto the diagonal the two triangles share, which runs through the origin, so
    // it must not slip through the seam. The strong angular drag damps tipping; lying on its side
    // it would rest at 0.5, not 1.
    const ph::BodyId pill = rig.add(ph::ShapeDesc::capsule(0.5f, 2.0f), {0, 3, 0}, 1.0f,
                                    [](ph::BodyDesc& d) { d.angular_drag = 5.0f; });
    rig.run(200);
    EXPECT_NEAR(rig.world.position(pill).y, 1.0f, 0.05f);  // standing on a cap: half its height
}

TEST(World, RejectsBadDescriptionsNamingTheField) {
    struct Case {
        const char* field;
        ph::BodyDesc desc;
    };
    // Each case starts from a default description, which is valid by itself as the end of the test
    // shows, so the one field changed is what must be refused.
    auto with = [](auto&& f) {
        ph::BodyDesc d;
        f(d);
        return d;
    };
    // A single triangle in spite of its name. It serves several cases: a mesh is refused as a
    // trigger, on a body that is not static and as a child of a compound.
    const ph::ShapeDesc quad = ph::ShapeDesc::triangle_mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});
    const Case cases[] = {
        {"shape.radius", with([](ph::BodyDesc& d) { d.shape = ph::ShapeDesc::sphere(-1.0f); })},
        {"shape.half_extents", with([](ph::BodyDesc& d) { d.shape = ph::ShapeDesc::box({1, 0, 1}); })},
        {"shape.indices[2]", with([](ph::BodyDesc& d) {
             d.shape = ph::ShapeDesc::triangle_mesh({{0, 0, 0}, {1, 0, 0}}, {0, 1, 2});
             // Made static so that the bad index is the only fault; otherwise the rule that meshes
             // need static bodies could answer first.
             d.mass = 0.0f;
         })},
        {"trigger", with([&](ph::BodyDesc& d) {
             d.shape = quad;
             d.mass = 0.0f;
             d.trigger = true;
         })},
        {"static bodies", with([&](ph::BodyDesc& d) { d.shape = quad; })},
        {"shape.children[1].shape", with([&](ph::BodyDesc& d) {
             d.shape = ph::ShapeDesc::compound({{ph::ShapeDesc::box({1, 1, 1})}, {quad}});
         })},
        {"shape.children[0].rotation", with([](ph::BodyDesc& d) {
             d.shape = ph::ShapeDesc::compound({{ph::ShapeDesc::box({1, 1, 1}), {0, 0, 0}, {0, 0, 0, 0}}});
         })},
        {"layer", with([](ph::BodyDesc& d) { d.layer = 32; })},
        {"mass", with([](ph::BodyDesc& d) { d.mass = NAN; })},
        {"rotation", with([](ph::BodyDesc& d) { d.rotation = glm::quat(0, 0, 0, 0); })},
    };
    ph::World world;
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(world.create_body(c.desc, &error).valid()) << c.field;
        // The message only has to contain the field's name somewhere, so its wording can change
        // freely.
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
    }
    EXPECT_EQ(world.stats().bodies, 0);
    // Rejections leave the world usable, and stale handles are refused.
    const ph::BodyId ok = world.create_body(ph::BodyDesc{});
    world.destroy_body(ok);
    const ph::BodyId reused = world.create_body(ph::BodyDesc{});
    EXPECT_EQ(reused.slot, ok.slot);
    EXPECT_FALSE(world.is_valid(ok));
    // The old handle names the same slot as the new body, so a check on the slot alone would push
    // the wrong one. The impulse must be dropped.
    world.add_impulse(ok, {0, 100, 0});
    EXPECT_EQ(world.linear_velocity(reused), glm::vec3(0.0f));
}

TEST(World, InterpolatesBetweenThePreviousAndCurrentStep) {
    Rig rig;
    const ph::BodyId b = rig.add(ph::ShapeDesc::sphere(0.5f), {0, 0, 0}, 1.0f, no_gravity);
    rig.world.set_linear_velocity(b, {10, 0, 0});
    rig.run(3);
    // At 0.1 m a step, three steps leave the previous pose at 0.2 and the current one at 0.3, so
    // halfway is 0.25.
    EXPECT_NEAR(rig.world.previous_pose(b).position.x, 0.2f, 1e-5f);
    EXPECT_NEAR(rig.world.interpolated_pose(b, 0.5f).position.x, 0.25f, 1e-5f);
    rig.world.set_position(b, {100, 0, 0});
    // set_position has to overwrite the previous pose as well; if it kept the old 0.3, halfway
    // would be about 50.
    EXPECT_EQ(rig.world.interpolated_pose(b, 0.5f).position.x, 100.0f) << "a teleport must not smear";
}

namespace {

// A busy little scene: a stack, things thrown into it, a trigger and a kinematic sweeper.
std::vector<float> scripted_run(std::vector<ph::ContactEvent>& events_out) {
    Rig rig;
    rig.ground();
    std::vector<ph::BodyId> bodies;
    for (int i = 0; i < 6; ++i)
        bodies.push_back(rig.add(ph::ShapeDesc::box({0.5f, 0.5f, 0.5f}), {0, 0.5f + float(i), 0}, 1.0f));
    for (int i = 0; i < 4; ++i)
        bodies.push_back(rig.add(ph::ShapeDesc::sphere(0.3f), {-4.0f + float(i) * 0.1f, 1 + float(i), 0.2f},
                                 2.0f, [](ph::BodyDesc& d) { d.drag = 0.1f; }));
    rig.add(ph::ShapeDesc::box({1, 1, 1}), {0, 1, 0}, 0.0f, trigger);
    const ph::BodyId sweeper = rig.add(ph::ShapeDesc::box({0.2f, 1, 2}), {3, 1, 0}, 0.0f, kinematic);
    for (int step = 0; step < 400; ++step) {
        // Indices 6 to 9 are the spheres. Every 40th step kicks the next one in turn: step 200
        // gives 6 + 5 % 4 = 7.
        if (step % 40 == 0) rig.world.add_impulse(bodies[6 + (step / 40) % 4], {9, 4, 0});
        if (step == 100) rig.world.add_explosion_force(bodies[2], 300.0f, {0, 0, 2}, 8.0f, 0.5f);
        // The sweeper moves 1 cm a step, from x = 3 to about -1, so it ploughs through the stack
        // at x = 0 during the run.
        rig.world.move_kinematic(sweeper, {3.0f - 0.01f * float(step), 1, 0}, {1, 0, 0, 0});
        for (const auto& e : rig.world.step(kDt)) events_out.push_back(e);
    }
    std::vector<float> out;
    for (const ph::BodyId b : bodies) {
        const ph::Pose p = rig.world.pose(b);
        out.insert(out.end(), {p.position.x, p.position.y, p.position.z, p.rotation.x, p.rotation.y,
                               p.rotation.z, p.rotation.w});
    }
    return out;
}

}  // namespace

TEST(World, SameScriptGivesBitIdenticalRunsInFreshWorlds) {
    std::vector<ph::ContactEvent> events1, events2;
    const std::vector<float> run1 = scripted_run(events1);
    const std::vector<float> run2 = scripted_run(events2);
    ASSERT_EQ(run1.size(), run2.size());
    // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 would differ here. The sizes
    // are asserted first so that memcmp stays within both buffers.
    EXPECT_EQ(std::memcmp(run1.data(), run2.data(), run1.size() * sizeof(float)), 0);
    ASSERT_EQ(events1.size(), events2.size());
    // Two empty lists would match as well, so the scene has to prove that something happened.
    EXPECT_GT(events1.size(), 10u);
    for (size_t i = 0; i < events1.size(); ++i) {
        EXPECT_EQ(events1[i].type, events2[i].type);
        EXPECT_EQ(events1[i].user_a, events2[i].user_a);
        EXPECT_EQ(events1[i].user_b, events2[i].user_b);
        EXPECT_EQ(std::memcmp(&events1[i].impulse, &events2[i].impulse, sizeof(glm::vec3)), 0);
    }
}
