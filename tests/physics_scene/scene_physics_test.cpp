// Physics through scene objects: bodies from components, poses both ways, callbacks, rays, layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/physics/scene_physics.h"
#include "engine/physics/world.h"

namespace ph = engine::physics;
using engine::Object;
using engine::Vec3;

namespace {

// Every trigger and collision callback its object receives, as "kind other-name".
class Recorder : public engine::Component {
public:
    // Entry i here and entry i of contacts come from the same callback, because note appends to
    // both. Clearing one list alone breaks that pairing.
    std::vector<std::string> calls;
    std::vector<engine::Contact> contacts;
    // Empty unless a test sets it, so on_trigger_stay checks it first: calling an empty
    // std::function throws.
    std::function<void(const engine::Contact&)> on_stay;

    // rfind with position 0 matches at the start of an entry and nowhere else. The added space
    // ends the word, so "enter" counts "enter Ball" but not a longer kind that begins the same
    // way.
    int count(const std::string& kind) const {
        int n = 0;
        for (const auto& c : calls) n += c.rfind(kind + " ", 0) == 0;
        return n;
    }
    void on_trigger_enter(const engine::Contact& c) override { note("enter", c); }
    void on_trigger_stay(const engine::Contact& c) override {
        note("stay", c);
        if (on_stay) on_stay(c);
    }
    void on_trigger_exit(const engine::Contact& c) override { note("exit", c); }
    void on_collision_enter(const engine::Contact& c) override { note("collide", c); }

private:
    // The name is copied as text, so calls stays readable after the other object is destroyed. The
    // stored contacts still hold raw pointers, so follow them only while that object lives.
    void note(const char* kind, const engine::Contact& c) {
        calls.push_back(std::string(kind) + " " + c.other->name());
        contacts.push_back(c);
    }
};

// Keeps the log lines of a test, to check content errors.
class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<std::string> lines;

protected:
    // base_sink calls this with its mutex held. The payload need not end in a null and is valid
    // only during the call, hence the copy by pointer and length.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        lines.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}
};

// Members are destroyed in reverse order, so physics goes before the engine it was built with; the
// destructor body runs ahead of both.
struct Scene {
    engine::Engine engine;
    std::unique_ptr<ph::PhysicsSystem> physics;

    Scene() {
        ph::register_physics_types(engine.types());
        physics = std::make_unique<ph::PhysicsSystem>(engine);
        engine.add_subsystem(*physics);
        engine.set_service<ph::PhysicsSystem>(physics.get());
    }
    // The root list is copied first, so the loop does not walk the engine's own list while objects
    // are being destroyed.
    ~Scene() {
        // Objects go before the system, as in the game.
        for (Object* r : std::vector<Object*>(engine.roots())) engine.destroy(*r);
        // A destroy is finished at the end of a frame, so a frame of zero length completes the
        // removals without adding simulated time.
        engine.run_frame(0.0);
    }

    // One frame of exactly `steps` physics steps.
    void steps(int n = 1) {
        // One step per frame means that end-of-frame work, such as finishing a destroy, happens
        // between steps. A step is 0.01 s, so steps(100) simulates one second.
        for (int i = 0; i < n; ++i) engine.run_frame(engine::Time::k_physics_step);
    }

    // pos is a world position even with a parent: "Right", placed at {2, 3, 0} under a cart at {0,
    // 3, 0}, is later found at x = 2.
    Object& make(const std::string& name, const Vec3& pos, Object* parent = nullptr) {
        Object& o = engine.create_object(name, parent);
        o.set_position(pos);
        return o;
    }
    // The slab is 1 m thick and centred at y = -0.5, which puts its top face at y = 0. Resting
    // heights in the tests rely on this: a 1 m box settles with its centre at 0.5.
    Object& ground() {
        Object& g = make("Ground", {0, -0.5f, 0});
        g.set_tag("road");
        g.add_component<ph::BoxCollider>().size = {100, 1, 100};
        return g;
    }
    ph::BoxCollider& box(Object& o, const Vec3& size = Vec3(1.0f), bool trigger = false) {
        auto& b = o.add_component<ph::BoxCollider>();
        b.size = size;
        b.is_trigger = trigger;
        return b;
    }
    ph::Rigidbody& body(Object& o, float mass = 1.0f) {
        auto& rb = o.add_component<ph::Rigidbody>();
        rb.mass = mass;
        return rb;
    }
    Object& ball(const std::string& name, const Vec3& pos, float mass = 1.0f) {
        Object& o = make(name, pos);
        o.add_component<ph::SphereCollider>().radius = 0.5f;
        body(o, mass);
        return o;
    }
};

TEST(ScenePhysics, TriggerEnterStaysExitOnceThroughComponents) {
    Scene s;
    Object& zone = s.make("Zone", {0, 5, 0});
    s.box(zone, {4, 2, 4}, true);
    auto& zone_rec = zone.add_component<Recorder>();
    zone_rec.set_enabled(false);  // disabled components still hear of triggers
    Object& ball = s.ball("Ball", {0, 9, 0});
    auto& ball_rec = ball.add_component<Recorder>();
    s.steps(200);  // falls right through and away (no ground)

    EXPECT_EQ(zone_rec.count("enter"), 1);
    EXPECT_EQ(zone_rec.count("exit"), 1);
    EXPECT_GT(zone_rec.count("stay"), 3);
    EXPECT_EQ(zone_rec.calls.front(), "enter Ball");
    EXPECT_EQ(zone_rec.calls.back(), "exit Ball");
    ASSERT_EQ(ball_rec.calls.size(), zone_rec.calls.size());
    EXPECT_EQ(ball_rec.calls.front(), "enter Zone");
    EXPECT_EQ(ball_rec.contacts.front().other_collider, zone.get_component<ph::BoxCollider>());
}

// The ball rests at 0.5 inside a zone spanning y 0 to 2, so the pair exists from the start.
// Switching the ball off must drop the pair silently, and switching it on must start a new one.
TEST(ScenePhysics, DeactivatingEndsPairsWithoutExit) {
    Scene s;
    s.ground();
    Object& zone = s.make("Zone", {0, 1, 0});
    s.box(zone, {4, 2, 4}, true);
    auto& zone_rec = zone.add_component<Recorder>();
    Object& ball = s.ball("Ball", {0, 0.5f, 0});
    auto& ball_rec = ball.add_component<Recorder>();
    s.steps(5);
    ASSERT_EQ(zone_rec.count("enter"), 1);

    ball.set_active(false);
    // These sizes are taken after set_active, so they catch calls made by later steps. An exit
    // sent to the zone during set_active itself would show in the final count of "exit".
    const size_t zone_before = zone_rec.calls.size(), ball_before = ball_rec.calls.size();
    s.steps(20);
    EXPECT_EQ(zone_rec.calls.size(), zone_before);
    EXPECT_EQ(ball_rec.calls.size(), ball_before);
    EXPECT_FALSE(ball.get_component<ph::Rigidbody>()->body().valid());

    // Back in the scene: a fresh pair.
    ball.set_active(true);
    s.steps(2);
    EXPECT_EQ(zone_rec.count("enter"), 2);
    EXPECT_EQ(zone_rec.count("exit"), 0);
}

TEST(ScenePhysics, DestroyedMidContactHearsNothingMore) {
    Scene s;
    s.ground();
    Object& zone = s.make("Zone", {0, 1, 0});
    s.box(zone, {4, 2, 4}, true);
    auto& zone_rec = zone.add_component<Recorder>();
    Object& ball = s.ball("Ball", {0, 0.5f, 0});
    auto& ball_rec = ball.add_component<Recorder>();
    // Later stays are counted in a local, because ball_rec goes away with the ball and must not be
    // read after that.
    int stays_after = 0;
    bool destroyed = false;
    ball_rec.on_stay = [&](const engine::Contact&) {
        // Tested before the flag is set below, so the stay that asks for the destroy is not
        // counted itself.
        if (destroyed) ++stays_after;
        if (!destroyed) {
            s.engine.destroy(ball);
            destroyed = true;
        }
    };
    s.steps(3);
    ASSERT_TRUE(destroyed);
    const size_t zone_calls = zone_rec.calls.size();
    // Several steps in one frame: the destroyed ball is still there until the frame ends.
    s.engine.run_frame(0.05);
    s.steps(10);
    EXPECT_EQ(stays_after, 0);
    EXPECT_EQ(zone_rec.calls.size(), zone_calls);
    EXPECT_EQ(zone_rec.count("exit"), 0);
}

TEST(ScenePhysics, KinematicAndGravitySwitches) {
    struct Case {
        const char* name;
        bool kinematic, gravity;
        void (*release)(ph::Rigidbody&);
    };
    const Case cases[] = {
        {"gravity off", false, false, [](ph::Rigidbody& rb) { rb.set_use_gravity(true); }},
        {"kinematic", true, true, [](ph::Rigidbody& rb) { rb.set_kinematic(false); }},
        {"field set directly", true, true, [](ph::Rigidbody& rb) { rb.is_kinematic = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        Object& rock = s.make("Rock", {0, 10, 0});
        s.box(rock);
        auto& rb = s.body(rock);
        // Written before the first step, so these are the rock's starting state; the switch on a
        // running body comes from release.
        rb.is_kinematic = c.kinematic;
        rb.use_gravity = c.gravity;
        s.steps(100);
        EXPECT_FLOAT_EQ(rock.position().y, 10.0f);  // hangs
        // The third case writes a plain field, which calls no code, so the change has to be
        // noticed by a later step.
        c.release(rb);
        s.steps(100);
        EXPECT_LT(rock.position().y, 6.0f);  // about 4.9 m in a second
    }
}

TEST(ScenePhysics, ImpulseLiftsAWreck) {
    Scene s;
    s.ground();
    Object& wreck = s.make("Wreck", {0, 0.75f, 0});
    s.box(wreck, {2, 1.5f, 4.5f});
    auto& rb = s.body(wreck, 1000.0f);
    s.steps(300);  // settles and sleeps
    const float rest = wreck.position().y;
    // The impulse has to wake the sleeping body and act at once, since velocity is read before
    // another step: 10000 / 1000 = 10 m/s.
    rb.add_impulse({0, 10000, 0});
    EXPECT_NEAR(rb.velocity().y, 10.0f, 0.01f);
    s.steps(50);
    // After 0.5 s the rise is about 10 × 0.5 - 0.5 × 9.81 × 0.25 ≈ 3.8 m, so 2.5 leaves a margin.
    EXPECT_GT(wreck.position().y, rest + 2.5f);
}

TEST(ScenePhysics, ExplosionFallsOffWithDistanceAndStopsAtTheRadius) {
    Scene s;
    const float distances[] = {2.0f, 5.0f, 9.0f, 12.0f};
    std::vector<ph::Rigidbody*> bodies;
    for (float d : distances) {
        Object& o = s.ball("B" + std::to_string(int(d)), {d, 0, 0}, 2.0f);
        auto* rb = o.get_component<ph::Rigidbody>();
        rb->use_gravity = false;
        bodies.push_back(rb);
    }
    // No step runs between this and the checks, so the impulse must change the velocities
    // immediately.
    for (auto* rb : bodies) rb->add_explosion_force(100.0f, {0, 0, 0}, 10.0f, 0.0f, ph::ForceMode::impulse);
    for (size_t i = 0; i < bodies.size(); ++i) {
        // The push fades linearly from 100 at the centre to 0 at radius 10 and is divided by the
        // mass of 2. At 2 m that is 100 × 0.8 / 2 = 40 m/s, at 5 m 25, at 9 m 5, and at 12 m
        // nothing. Distance is measured to the ball's centre, not its surface.
        const float expected = distances[i] < 10.0f ? 100.0f * (1.0f - distances[i] / 10.0f) / 2.0f : 0.0f;
        EXPECT_NEAR(bodies[i]->velocity().x, expected, 1e-3f) << distances[i];
        EXPECT_NEAR(bodies[i]->velocity().y, 0.0f, 1e-4f);
    }
}

TEST(ScenePhysics, DragDecaysVelocityEachStep) {
    Scene s;
    Object& o = s.ball("Ball", {0, 0, 0});
    auto& rb = *o.get_component<ph::Rigidbody>();
    rb.use_gravity = false;
    rb.set_drag(5.0f);
    rb.set_velocity({10, 0, 0});
    s.steps(10);
    // Each step multiplies the velocity by 1 - 5 × 0.01 = 0.95, so ten steps leave about 5.99 m/s.
    // A continuous exponential would give about 6.07 and fail the tolerance.
    EXPECT_NEAR(rb.velocity().x, 10.0f * std::pow(1.0f - 5.0f * 0.01f, 10.0f), 1e-3f);
    rb.drag = 0.0f;  // content or a scenario setting the field
    // One step lets the new field value reach the body before v is sampled; from then on the speed
    // must stay constant.
    s.steps(1);
    const float v = rb.velocity().x;
    s.steps(10);
    EXPECT_NEAR(rb.velocity().x, v, 1e-4f);
}

TEST(ScenePhysics, CollisionEnterTellsBothSidesOrientedForEach) {
    Scene s;
    Object& ground = s.ground();
    auto& ground_rec = ground.add_component<Recorder>();
    Object& ball = s.ball("Ball", {0, 3, 0});
    ball.set_tag("hurdle");
    auto& ball_rec = ball.add_component<Recorder>();
    // The ball's centre falls from 3 to 0.5, landing after about 0.71 s at sqrt(2 × 9.81 × 2.5) ≈
    // 7 m/s. The remaining time would reveal a second "collide".
    s.steps(150);

    ASSERT_EQ(ball_rec.count("collide"), 1);
    ASSERT_EQ(ground_rec.count("collide"), 1);
    // Index 0 is the collision, as this scene has no triggers. Normal, impulse and relative
    // velocity are given from the receiver's side, so the two recorders see opposite signs.
    const engine::Contact& b = ball_rec.contacts[0];
    const engine::Contact& g = ground_rec.contacts[0];
    EXPECT_EQ(b.other->tag(), "road");
    EXPECT_EQ(g.other->tag(), "hurdle");
    EXPECT_EQ(g.other_collider, ball.get_component<ph::SphereCollider>());
    EXPECT_GT(b.normal.y, 0.9f);   // from the ground towards the ball
    EXPECT_LT(g.normal.y, -0.9f);
    EXPECT_GT(b.impulse.y, 0.0f);  // the ground pushed the ball up
    EXPECT_LT(g.impulse.y, 0.0f);
    EXPECT_GT(b.relative_velocity.y, 5.0f);  // the ground came up at the ball at about 7 m/s
    EXPECT_NEAR(b.point.y, 0.0f, 0.05f);
}

TEST(ScenePhysics, ChildCollidersMakeOneCompoundBody) {
    Scene s;
    s.ground();
    Object& cart = s.make("Cart", {0, 3, 0});
    auto& rb = s.body(cart, 10.0f);
    Object& left = s.make("Left", {-2, 3, 0}, &cart);
    Object& right = s.make("Right", {2, 3, 0}, &cart);
    s.box(left);
    s.box(right);
    // An off-centre collider on the body's own object.
    auto& nose = s.box(cart, Vec3(0.5f));
    // center is an offset from the cart, so the 0.5 m cube sits at z = 3 with its top at 3 + 0.25
    // = 3.25, the height the ray below expects.
    nose.center = {0, 0, 3};
    s.steps(1);
    ASSERT_TRUE(rb.body().valid());
    EXPECT_EQ(left.get_component<ph::BoxCollider>()->body(), rb.body());
    EXPECT_EQ(right.get_component<ph::BoxCollider>()->body(), rb.body());

    auto hit = s.physics->raycast({2, 10, 0}, {0, -1, 0}, 20.0f);
    ASSERT_TRUE(hit);
    // The hit names the child that owns the collider, not the object that carries the body.
    EXPECT_EQ(hit->object, &right);
    EXPECT_EQ(hit->collider, right.get_component<ph::BoxCollider>());
    hit = s.physics->raycast({0, 10, 3}, {0, -1, 0}, 20.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &nose);
    EXPECT_NEAR(hit->point.y, 3.25f, 1e-3f);
    hit = s.physics->raycast({0, 10, 0}, {0, -1, 0}, 20.0f);  // the gap between the halves
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "Ground");

    // The whole cart falls and lands as one: children move with the parent.
    s.steps(200);
    // Both halves are 1 m cubes and rest at 0.5, which keeps the lower face of the nose 0.25 m
    // above the ground.
    EXPECT_NEAR(left.position().y, 0.5f, 0.05f);
    EXPECT_NEAR(right.position().y, 0.5f, 0.05f);

    // Taking a child away rebuilds the body without it; the ray now goes through.
    right.set_active(false);
    // No step runs after set_active, so the query itself must already see the change.
    hit = s.physics->raycast({2, 10, 0}, {0, -1, 0}, 20.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "Ground");
}

TEST(ScenePhysics, MovingAStaticCollidersObjectMovesIt) {
    Scene s;
    Object& wall = s.make("Wall", {0, 0, 0});
    s.box(wall, {2, 2, 2});
    Object& holder = s.make("Holder", {0, 0, 0});
    Object& gate = s.make("Gate", {0, 0, 10}, &holder);  // moved by its parent
    s.box(gate, {2, 2, 2}, true);
    auto& gate_rec = gate.add_component<Recorder>();
    Object& ball = s.ball("Ball", {20, 0, 10});
    ball.get_component<ph::Rigidbody>()->use_gravity = false;
    s.steps(2);
    ASSERT_TRUE(s.physics->raycast({0, 10, 0}, {0, -1, 0}, 20.0f));

    wall.set_position({30, 0, 0});
    // The gate keeps its offset of {0, 0, 10} from the holder and so lands at {20, 0, 10}, the
    // ball's position.
    holder.set_position({20, 0, 0});  // the trigger now sits round the ball
    s.steps(2);
    EXPECT_FALSE(s.physics->raycast({0, 10, 0}, {0, -1, 0}, 20.0f));
    auto hit = s.physics->raycast({30, 10, 0}, {0, -1, 0}, 20.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, &wall);
    EXPECT_EQ(gate_rec.count("enter"), 1);

    // A wall moved onto a resting body pushes it (it moves as kinematic, not by teleport).
    Object& crate = s.make("Crate", {26, 0, 0});
    s.box(crate);
    s.body(crate).use_gravity = false;
    s.steps(50);
    for (int i = 0; i < 100; ++i) {
        // The wall moves 0.05 m a step, 5 m in all, from x = 30 to 25. Its left face starts at 29
        // and the crate's right face at 26.5, so they meet half way. The face ends at 24, which
        // puts a pushed crate's centre at about 23.5 or less.
        wall.set_position(wall.position() - Vec3(0.05f, 0, 0));
        s.steps(1);
    }
    EXPECT_LT(crate.position().x, 24.6f);
}

// Physics looks only at objects that moved or changed layer since the last step: each way an
// object can change under a standing body must still reach it.
TEST(ScenePhysics, StandingCollidersFollowLayerParentAndRebuildChanges) {
    Scene s;
    // Casts straight down from y = 10 to y = -10 at the given x. A miss gives nullptr, so the
    // result can be compared with an object's address.
    auto hit_at = [&](float x, uint32_t mask = ph::kAllLayers) {
        auto hit = s.physics->raycast({x, 10, 0}, {0, -1, 0}, 20.0f, mask);
        return hit ? hit->object : nullptr;
    };
    Object& shelf = s.make("Shelf", {0, 6, 0});
    s.box(shelf, {2, 0.2f, 2});
    Object& rack = s.make("Rack", {20, 0, 0});
    Object& plank = s.make("Plank", {20, 4, 0}, &rack);
    s.box(plank, {2, 0.2f, 2});
    s.steps(5);
    ASSERT_EQ(hit_at(0), &shelf);
    ASSERT_EQ(hit_at(20), &plank);

    // A layer set after the body was built.
    shelf.set_layer(9);
    s.steps(1);
    // The mask leaves out layer 9, so a miss shows that the new layer reached the body; the next
    // ray shows that the shelf is still there.
    EXPECT_EQ(hit_at(0, ~(1u << 9)), nullptr);
    EXPECT_EQ(hit_at(0), &shelf);

    // A parent moved: the child's own body goes with it.
    rack.set_position({40, 0, 0});
    s.steps(1);
    EXPECT_EQ(hit_at(20), nullptr);
    EXPECT_EQ(hit_at(40), &plank);

    // Moved and rebuilt in one frame (a second collider), then moved again later.
    shelf.set_position({60, 6, 0});
    // The added collider forces a rebuild in the same frame as the move. The later move to x = 80
    // checks that the rebuilt body is still followed.
    s.box(shelf, {1, 1, 1}).center = {0, 1, 0};
    s.steps(1);
    EXPECT_EQ(hit_at(60), &shelf);
    shelf.set_position({80, 6, 0});
    s.steps(1);
    EXPECT_EQ(hit_at(60), nullptr);
    EXPECT_EQ(hit_at(80), &shelf);

    // Moved and destroyed before the next step: nothing is left to look at.
    plank.set_position({0, 30, 0});
    s.engine.destroy(plank);
    s.steps(2);
    EXPECT_EQ(hit_at(40), nullptr);
}

TEST(ScenePhysics, RaycastIgnoresTriggersAndHonoursLayers) {
    Scene s;
    Object& ground = s.ground();
    Object& zone = s.make("Zone", {0, 3, 0});
    s.box(zone, {4, 2, 4}, true);
    Object& shelf = s.make("Shelf", {0, 6, 0});
    shelf.set_layer(9);
    s.box(shelf, {4, 0.2f, 4});
    // No step has run yet, so the query must see colliders that were just added. The ray skips the
    // masked shelf and the trigger at y 2 to 4, then meets the ground's top face 10 m down.
    auto hit = s.physics->raycast({0, 10, 0}, {0, -1, 0}, 20.0f, ~(1u << 9));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, &ground);
    EXPECT_EQ(hit->collider, ground.get_component<ph::BoxCollider>());
    EXPECT_NEAR(hit->distance, 10.0f, 1e-3f);
    hit = s.physics->raycast({0, 10, 0}, {0, -1, 0}, 20.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, &shelf);
}

TEST(ScenePhysics, StaticAndKinematicTriggersMeetRestingBodies) {
    Scene s;
    s.ground();
    Object& crate = s.make("Crate", {0, 0.5f, 0});
    s.box(crate);
    s.body(crate);
    auto& crate_rec = crate.add_component<Recorder>();
    s.steps(300);
    // The case under test is a sleeping body, so the test stops here if the crate is still awake.
    ASSERT_TRUE(crate.get_component<ph::Rigidbody>()->is_sleeping());

    // A kinematic trigger carried over the sleeping crate by code...
    Object& sweeper = s.make("Sweeper", {10, 1, 0});
    s.box(sweeper, {2, 2, 2}, true);
    s.body(sweeper).is_kinematic = true;
    s.steps(2);
    for (int i = 0; i < 40; ++i) {
        // Forty moves of 0.25 carry the sweeper from x = 10 to 0. Its half width is 1 and the
        // crate's 0.5, so overlap begins near x = 1.5 and lasts to the end: one enter.
        sweeper.set_position(sweeper.position() - Vec3(0.25f, 0, 0));
        s.steps(1);
    }
    EXPECT_EQ(crate_rec.count("enter"), 1);
    // ...and a static one appearing round it.
    Object& zone = s.make("Zone", {0, 1, 0});
    s.box(zone, {3, 3, 3}, true);
    s.steps(3);
    EXPECT_GE(crate_rec.count("enter"), 2);
    EXPECT_NE(std::find(crate_rec.calls.begin(), crate_rec.calls.end(), "enter Zone"), crate_rec.calls.end());
}

TEST(ScenePhysics, SameSceneTwiceGivesTheSamePositionsBitForBit) {
    auto run = [] {
        Scene s;
        s.ground();
        for (int i = 0; i < 30; ++i) {
            // The sideways offsets are smaller than the 1 m boxes, so the tilted boxes fall onto
            // one another, where a change in solving order would show. Box 4, for example, starts
            // at {0.6, 5.4, 0} with mass 1.
            Object& o = s.make("Box" + std::to_string(i), {float(i % 3) * 0.6f, 1.0f + float(i) * 1.1f, float(i % 2) * 0.4f});
            o.set_euler({float(i) * 13.0f, float(i) * 7.0f, 0});
            s.box(o);
            s.body(o, 1.0f + float(i % 4));
        }
        s.steps(300);
        std::vector<float> out;
        for (Object* r : s.engine.roots()) {
            const Vec3 p = r->position();
            const engine::Quat q = r->rotation();
            out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        return out;
    };
    const auto a = run();
    const auto b = run();
    ASSERT_EQ(a.size(), b.size());
    // Compares bits, not values: float equality would accept 0.0 for -0.0. The sizes are asserted
    // first, so memcmp stays within both arrays.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

TEST(ScenePhysics, ConcaveTriggerAndBadFieldsAreContentErrors) {
    auto sink = std::make_shared<CaptureSink>();
    auto logger = std::make_shared<spdlog::logger>("capture", sink);
    // The default logger is shared by the whole process, so the earlier one is kept and put back
    // after the scene is gone.
    auto previous = spdlog::default_logger();
    spdlog::set_default_logger(logger);
    {
        // The inner block makes the scene's destructor run while the capture logger is still
        // installed. Checks inside use EXPECT, because a failing ASSERT would return before the
        // logger is restored.
        Scene s;
        Object& pit = s.make("Pit", {0, 0, 0});
        auto& mesh = pit.add_component<ph::MeshCollider>();
        mesh.points = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
        mesh.indices = {0, 1, 2};
        mesh.is_trigger = true;
        Object& flat = s.make("Flat", {5, 0, 0});
        s.box(flat, {1, 0, 1});
        s.steps(1);
        // A content error is logged and leaves the collider without a body; the frame itself
        // carries on.
        EXPECT_FALSE(mesh.body().valid());
        EXPECT_FALSE(flat.get_component<ph::BoxCollider>()->body().valid());
    }
    spdlog::set_default_logger(previous);
    // Both texts must be in one line, which ties the message to the object it is about.
    auto has = [&](const std::string& a, const std::string& b) {
        for (const auto& l : sink->lines)
            if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("/Pit#", "is_trigger: a concave mesh cannot be a trigger"));
    EXPECT_TRUE(has("/Flat#", "size:"));
}

TEST(ScenePhysics, RenderPoseBlendsBetweenSteps) {
    Scene s;
    Object& o = s.ball("Ball", {0, 0, 0});
    Object& child = s.make("Wheel", {1, 0, 0}, &o);
    auto& rb = *o.get_component<ph::Rigidbody>();
    rb.use_gravity = false;
    rb.set_velocity({10, 0, 0});
    s.steps(1);
    // Each 0.01 s frame now adds 0.002 s of game time, so two frames gather 0.004 s and run no
    // step: alpha is 0.004 / 0.01 = 0.4.
    s.engine.set_time_scale(0.2f);  // slow motion: a step every five frames
    s.engine.run_frame(0.01);
    s.engine.run_frame(0.01);
    const float alpha = s.physics->interpolation_alpha();
    EXPECT_NEAR(alpha, 0.4f, 1e-4f);
    const float drawn = s.physics->render_pose(o).position.x;
    EXPECT_NEAR(drawn, 0.1f * alpha, 1e-4f);  // between the last step (0) and the current pose (0.1)
    // The child has no body of its own and must follow its parent's blended pose: x is 0.04 + 1 =
    // 1.04, not the 1.1 of the current pose.
    EXPECT_NEAR(s.physics->render_pose(child).position.x, drawn + 1.0f, 1e-4f);
}

TEST(ScenePhysics, ConfigureNamesLayersAndIgnoresPairs) {
    Scene s;
    // Good entries are mixed with bad ones: a key that is not a number, an index past the 32 bits
    // of a layer mask, and a pair with an unknown name. The good ones must still apply.
    s.physics->configure(nlohmann::json::parse(R"({
        "layers": {"8": "Particle", "9": "Car", "x": "Bad", "40": "Far"},
        "ignore": [["Particle", "Particle"], ["Particle", "Car"], ["Particle", "Nowhere"]]})"));
    EXPECT_EQ(s.engine.layer_index("Particle"), 8);
    EXPECT_EQ(s.engine.layer_index("Car"), 9);
    EXPECT_FALSE(s.physics->world().layers_collide(8, 8));
    EXPECT_FALSE(s.physics->world().layers_collide(8, 9));
    EXPECT_TRUE(s.physics->world().layers_collide(9, 9));

    // Two pieces on the Particle layer fall through each other.
    Object& low = s.ball("Low", {0, 0, 0});
    low.set_layer(8);
    low.get_component<ph::Rigidbody>()->is_kinematic = true;
    Object& high = s.ball("High", {0, 2, 0});
    high.set_layer(8);
    s.steps(100);
    // If the two collided, High would stop on Low with its centre at about 1. Falling freely for a
    // second takes it to about 2 - 4.9 = -2.9.
    EXPECT_LT(high.position().y, -1.0f);
}

TEST(ScenePhysics, AttachedBodyActsAsTheObjectsBody) {
    Scene s;
    Object& ground = s.ground();
    auto& ground_rec = ground.add_component<Recorder>();
    Object& car = s.make("Car", {0, 2, 0});
    car.set_tag("Playercar");
    auto& rb = s.body(car);  // drives the attached body
    Object& sensor = s.make("Sensor", {0, 2, 4}, &car);
    s.box(sensor, Vec3(1.0f), true);
    s.steps(1);

    ph::BodyDesc d;
    d.user_id = s.physics->user_id_of(car);
    // These are half extents, unlike BoxCollider::size: the half height of 0.5 is why the car
    // comes to rest at y = 0.5.
    d.shape = ph::ShapeDesc::box({1, 0.5f, 2});
    d.mass = 1200.0f;
    d.position = car.position();
    const ph::BodyId chassis = s.physics->world().create_body(d);
    // From here rb works on the chassis. The test still owns that body and has to destroy it.
    s.physics->attach_external_body(chassis, car);
    EXPECT_EQ(rb.body(), chassis);
    EXPECT_EQ(s.physics->object_of(chassis), &car);

    // The post spans z 4 to 5. The chassis reaches z = 2 and the sensor covers 3.5 to 4.5, so the
    // sensor alone can touch the post.
    Object& post = s.make("Post", {0, 1.0f, 4.5f});
    s.box(post, {1, 2, 1});
    auto& post_rec = post.add_component<Recorder>();
    s.steps(150);
    EXPECT_NEAR(car.position().y, 0.5f, 0.05f);  // written back from the chassis
    ASSERT_EQ(ground_rec.count("collide"), 1);
    // The ground also records the sensor's events, so the index of "collide Car" is looked up and
    // then used in contacts.
    const auto collide = std::find(ground_rec.calls.begin(), ground_rec.calls.end(), "collide Car");
    ASSERT_NE(collide, ground_rec.calls.end());
    EXPECT_EQ(ground_rec.contacts[size_t(collide - ground_rec.calls.begin())].other->tag(), "Playercar");
    // The sensor rides on the chassis; it meets the ground and the post, never the car itself.
    EXPECT_EQ(post_rec.count("enter"), 1);
    EXPECT_EQ(post_rec.count("exit"), 0);
    EXPECT_EQ(post_rec.calls.front(), "enter Sensor");
    EXPECT_EQ(ground_rec.count("enter"), 1);

    rb.set_kinematic(true);
    EXPECT_TRUE(s.physics->world().is_kinematic(chassis));
    // Detaching comes before destroy_body, so the system has let go of the body when it
    // disappears. The steps afterwards check that the car carries on without it.
    s.physics->detach_external_body(chassis);
    EXPECT_EQ(s.physics->object_of(chassis), nullptr);
    s.physics->world().destroy_body(chassis);
    s.steps(2);
}

// A car as the shipped prefabs build it: a chassis body made by the vehicle package, and a trigger
// sensor tagged "Player" riding on it, a little ahead of the body.
TEST(ScenePhysics, ACarWithASensorHearsOneEnterAndOneExitPerZone) {
    Scene s;
    Object& car = s.make("Car", {0, 0, -10});
    car.set_tag("Playercar");
    s.body(car).use_gravity = false;
    auto& car_rec = car.add_component<Recorder>();
    Object& sensor = s.make("PlayerSensor", {0, 0, -8}, &car);
    sensor.set_tag("Player");
    s.box(sensor, {1.6f, 0.8f, 3.6f}, true);
    s.steps(1);
    ph::BodyDesc d;
    d.user_id = s.physics->user_id_of(car);
    d.shape = ph::ShapeDesc::box({0.8f, 0.5f, 2});
    d.mass = 1200.0f;
    d.use_gravity = false;
    d.position = car.position();
    const ph::BodyId chassis = s.physics->world().create_body(d);
    s.physics->attach_external_body(chassis, car);

    Object& zone = s.make("Zone", {0, 0, 10});
    s.box(zone, {6, 4, 4}, true);
    auto& zone_rec = zone.add_component<Recorder>();
    // Drives through: the sensor enters first and leaves first, the chassis leaves last.
    for (float z = -10; z <= 30; z += 0.25f) {
        car.set_position({0, 0, z});
        s.steps(1);
    }
    EXPECT_EQ(car_rec.count("enter"), 1);
    EXPECT_EQ(car_rec.count("exit"), 1);
    EXPECT_EQ(car_rec.calls.front(), "enter Zone");
    EXPECT_EQ(car_rec.calls.back(), "exit Zone");
    // One stay a step, not one per collider pair.
    EXPECT_EQ(car_rec.count("stay"), static_cast<int>(car_rec.calls.size()) - 2);
    // Counting each collider pair would give about 30 + 32 = 62 stays against about 39 for one a
    // step, so 50 tells the two apart.
    EXPECT_LT(car_rec.count("stay"), 50);
    // The zone still tells the two apart: the sensor answers "Player" look-ups, the body "Playercar".
    EXPECT_EQ(zone_rec.count("enter"), 2);
    EXPECT_EQ(zone_rec.count("exit"), 2);
    EXPECT_EQ(std::count(zone_rec.calls.begin(), zone_rec.calls.end(), "enter PlayerSensor"), 1);
    EXPECT_EQ(std::count(zone_rec.calls.begin(), zone_rec.calls.end(), "enter Car"), 1);

    // The zone switched off with the car inside: no exit; on again: one new enter.
    car_rec.calls.clear();
    car.set_position({0, 0, 10});
    s.steps(2);
    ASSERT_EQ(car_rec.count("enter"), 1);
    zone.set_active(false);
    s.steps(2);
    zone.set_active(true);
    s.steps(2);
    EXPECT_EQ(car_rec.count("enter"), 2);
    EXPECT_EQ(car_rec.count("exit"), 0);

    s.physics->detach_external_body(chassis);
    s.physics->world().destroy_body(chassis);
    s.steps(2);
}

}  // namespace
