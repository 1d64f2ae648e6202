// Trails record the object's path only while enabled, and forget points older than their time.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/fx/trail_renderer.h"

using namespace engine;
using engine::fx::TrailRenderer;

TEST(TrailRenderer, RecordsOnlyWhileEnabledAndDropsOldPoints) {
    Engine e;
    Object& missile = e.create_object("missile");
    auto& trail = missile.add_component<TrailRenderer>();
    trail.time = 0.5f;
    trail.set_enabled(false);
    auto fly = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            missile.translate({1.0f, 0.0f, 0.0f}, true);
            e.run_headless_frame();
        }
    };
    fly(10);
    EXPECT_EQ(trail.point_count(), 0u);

    trail.set_enabled(true);
    fly(10);
    const auto pts = trail.points();
    ASSERT_EQ(pts.size(), 11u);  // where it was switched on, then one per frame
    EXPECT_FLOAT_EQ(pts.front().position.x, 10.0f);
    EXPECT_FLOAT_EQ(pts.back().position.x, 20.0f);
    EXPECT_GT(pts.back().width, pts.front().width);  // the newest end is widest
    EXPECT_GT(pts.back().colour.a, pts.front().colour.a);

    fly(60);  // one second: only the last half second is left
    EXPECT_NEAR(static_cast<double>(trail.point_count()), 31.0, 1.0);

    trail.set_enabled(false);
    EXPECT_EQ(trail.point_count(), 0u);

    // Standing still adds nothing past the first point.
    trail.set_enabled(true);
    for (int i = 0; i < 10; ++i) e.run_headless_frame();
    EXPECT_EQ(trail.point_count(), 1u);
}
