// The path follower: reaching the end once, stopping when disabled or told to, looping, and paths
// made of an object's children.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "packages/path/path_follower.h"

using namespace engine;
using pkg::path::PathFollower;

namespace {

// Sets up an object that follows an L-shaped path of two legs, 10 each, at 10 a second, so the
// whole way takes 2 seconds and positions can be read off the elapsed time. Tests change the
// follower's public fields before running frames.
class PathTest : public ::testing::Test {
protected:
    void SetUp() override {
        truck = &eng.create_object("truck1");
        follower = &truck->add_component<PathFollower>();
        follower->points = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}};
        follower->speed = 10.0f;
        follower->on_finished.add([this] { ++finished_events; });
    }
    // Advances in whole frames at 60 a second. Rounding, not truncating, keeps a product that
    // lands just under a whole number from losing a frame; 0.25 seconds gives 15.
    void run_seconds(double seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds * 60.0)); i < n; ++i) eng.run_headless_frame();
    }

    Engine eng;
    Object* truck = nullptr;
    PathFollower* follower = nullptr;
    int finished_events = 0;
};

}  // namespace

TEST_F(PathTest, ReachesTheEndRaisesFinishedOnceAndStays) {
    run_seconds(0.5);
    EXPECT_NEAR(truck->position().x, 5.0f, 0.01f);
    EXPECT_NEAR(angle_between(truck->rotation(), look_rotation({1, 0, 0})), 0.0f, 0.1f);  // faces along the road
    // 1.5 seconds in all is a distance of 15: the first leg of 10, then 5 along z on the second.
    run_seconds(1.0);
    EXPECT_NEAR(truck->position().z, 5.0f, 0.01f);
    EXPECT_NEAR(follower->distance_travelled(), 15.0f, 0.01f);
    EXPECT_FALSE(follower->finished());
    // Runs well past the end at 2 seconds, so the checks show that the distance stops at 20 and
    // the event is not raised again on later frames.
    run_seconds(2.0);
    EXPECT_TRUE(follower->finished());
    EXPECT_EQ(finished_events, 1);
    EXPECT_FLOAT_EQ(follower->distance_travelled(), 20.0f);
    EXPECT_EQ(truck->position(), Vec3(10, 0, 10));
    // Starting a finished follower neither moves it back nor raises the event a second time. Going
    // round again takes restart(), as the next test uses it.
    follower->start_moving();
    run_seconds(1.0);
    EXPECT_EQ(finished_events, 1);
    EXPECT_EQ(truck->position(), Vec3(10, 0, 10));
}

TEST_F(PathTest, HoldsStillWhileDisabledOrStoppedAndGoesOnAfter) {
    struct Case {
        const char* what;
        void (*hold)(PathFollower&);
        void (*release)(PathFollower&);
    };
    // The two ways of holding still are run through the same steps, each paired with its own
    // release.
    for (const Case& c : {Case{"disabled", [](PathFollower& f) { f.set_enabled(false); },
                               [](PathFollower& f) { f.set_enabled(true); }},
                          Case{"stopped", [](PathFollower& f) { f.stop_moving(); },
                               [](PathFollower& f) { f.start_moving(); }}}) {
        // Puts the distance back to zero, so the second case does not start where the first one
        // ended.
        follower->restart();
        run_seconds(0.5);
        c.hold(*follower);
        const Vec3 held = truck->position();
        run_seconds(1.0);
        EXPECT_EQ(truck->position(), held) << c.what;
        c.release(*follower);
        run_seconds(0.25);
        // 0.5 and 0.25 seconds of movement give 7.5. The second spent holding adds nothing and is
        // not made up for afterwards.
        EXPECT_NEAR(follower->distance_travelled(), 7.5f, 0.01f) << c.what;
    }
}

TEST_F(PathTest, ALoopingPathClosesAndNeverFinishes) {
    follower->loop = true;  // 10 + 10 + the closing 14.14
    const float length = 20.0f + std::sqrt(200.0f);
    EXPECT_NEAR(follower->path_length(), length, 1e-3f);
    // 4 seconds cover 40, more than one lap of about 34.14, so the distance has wrapped round to
    // about 5.86.
    run_seconds(4.0);
    EXPECT_NEAR(follower->distance_travelled(), 40.0f - length, 0.02f);
    EXPECT_FALSE(follower->finished());
    EXPECT_EQ(finished_events, 0);
}

TEST_F(PathTest, FollowsTheChildrenOfAPathObjectAtTheGameTimeScale) {
    Object& route = eng.create_object("Route");
    // The children's positions are local, so the path runs at z = 100 in the world only if the
    // parent's position is taken into account.
    route.set_position({0, 0, 100});
    for (float x : {0.0f, 4.0f, 8.0f}) eng.create_object("p", &route).set_local_position({x, 0, 0});
    // The points from SetUp are still there; a path object takes precedence over them.
    follower->path = route;
    follower->face_path = false;
    eng.set_time_scale(0.5f);
    run_seconds(1.0);
    // One second at half the time scale is half a second of movement, 5 along x. That lies between
    // the second and third child, so the truck has passed a joint of the path.
    EXPECT_NEAR(truck->position().x, 5.0f, 0.01f);
    EXPECT_FLOAT_EQ(truck->position().z, 100.0f);
    EXPECT_EQ(truck->rotation(), identity_quat());
}

TEST_F(PathTest, APathWithoutLengthLeavesTheObjectAlone) {
    // A single point makes a path of length zero. The follower does not jump to it and does not
    // report that it has finished, which would otherwise raise the event on a path nobody
    // travelled.
    follower->points = {{3, 0, 0}};
    truck->set_position({1, 2, 3});
    run_seconds(0.5);
    EXPECT_EQ(truck->position(), Vec3(1, 2, 3));
    EXPECT_FALSE(follower->finished());
}
