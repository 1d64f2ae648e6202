// Where along a road a point lies, and the pose a given distance along and beside it.
#include <gtest/gtest.h>

#include <vector>

#include "game/play/CarRecovery.h"

namespace {

using engine::Vec3;

// 20 m north (+Z), then 20 m east (+X), climbing 2 m on the second leg; a repeated point between.
const std::vector<Vec3> k_road{{0, 0, 0}, {0, 0, 20}, {0, 0, 20}, {20, 2, 20}};

void expect_near(const Vec3& a, const Vec3& b, float within = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, within);
    EXPECT_NEAR(a.y, b.y, within);
    EXPECT_NEAR(a.z, b.z, within);
}

TEST(CarRecovery, LocatesAPointAlongAndBesideTheRoad) {
    struct Case {
        Vec3 at;
        float s, d, height;
    };
    const Case cases[] = {
        {{3, 5, 10}, 10, 3, 0},       // right of the first leg (+X is right going north)
        {{-2, 0, 4}, 4, -2, 0},       // left of it
        {{10, 0, 17}, 30, 3, 1},      // right of the second leg (south of it going east), half way up
        {{10, 0, 23}, 30, -3, 1},     // left of it
        {{0, 0, -5}, 0, 0, 0},        // behind the start: its first point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.at.x << ", " << c.at.z);
        const game::LinePlace p = game::locate_beside(k_road, c.at);
        EXPECT_NEAR(p.s, c.s, 1e-3f);
        EXPECT_NEAR(p.d, c.d, 1e-3f);
        EXPECT_NEAR(p.height, c.height, 1e-3f);
    }
    EXPECT_NEAR(game::locate_beside(k_road, {0, 0, -5}).off, 5.0f, 1e-3f);
}

TEST(CarRecovery, PoseBesideTheRoadFacesAlongIt) {
    // 10 m up the first leg, 3 m right: facing north.
    game::CoursePose p = game::pose_beside(k_road, 10, 3);
    expect_near(p.position, {3, 0, 10});
    expect_near(p.forward, {0, 0, 1});
    // On the second leg, 2 m left of it: facing east, at the road's height there.
    p = game::pose_beside(k_road, 30, -2);
    expect_near(p.position, {10, 1, 22});
    expect_near(p.forward, {1, 0, 0});
    EXPECT_NEAR(p.distance, 30, 1e-3f);
    // Before the start and past the end: clamped to them.
    p = game::pose_beside(k_road, -8, 1);
    expect_near(p.position, {1, 0, 0});
    EXPECT_NEAR(p.distance, 0, 1e-3f);
    p = game::pose_beside(k_road, 99, 0);
    expect_near(p.position, {20, 2, 20});
    expect_near(p.forward, {1, 0, 0});
}

TEST(CarRecovery, ShortLinesGiveAPoseWithoutFailing) {
    const std::vector<Vec3> one{{4, 1, 4}};
    EXPECT_NEAR(game::locate_beside(one, {7, 0, 8}).off, 5.0f, 1e-3f);
    expect_near(game::pose_beside(one, 10, 0).position, {4, 1, 4});
    const game::LinePlace none = game::locate_beside({}, {1, 2, 3});
    EXPECT_EQ(none.s, 0.0f);
    expect_near(game::pose_beside({}, 5, 0).position, {0, 0, 0});
}

}  // namespace
