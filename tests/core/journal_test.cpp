// The journal keeps the newest entries when nobody takes them, and a take empties it.
#include <gtest/gtest.h>

#include "engine/core/journal.h"

namespace {

// With room for three, recording e0 to e4 pushes out e0 and e1, which dropped() counts, and leaves
// e2 to e4 in order.
TEST(Journal, UnreadEntriesAreBoundedOldestFirstOut) {
    engine::Journal j(3);
    for (int i = 0; i < 5; ++i) j.record("analytics", "e" + std::to_string(i), {{"i", i}}, i);
    ASSERT_EQ(j.peek().size(), 3u);
    EXPECT_EQ(j.dropped(), 2u);
    const auto taken = j.take();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken.front().name, "e2");
    EXPECT_EQ(taken.back().name, "e4");
    EXPECT_EQ(taken.back().params["i"], 4);
    EXPECT_TRUE(j.peek().empty());
}

// Two records a frame exactly fill the capacity of 2; taking them before the next frame means
// nothing is ever pushed out.
TEST(Journal, ReaderThatTakesEachFrameLosesNothing) {
    engine::Journal j(2);
    std::vector<std::string> seen;
    for (int frame = 0; frame < 100; ++frame) {
        j.record("ads", "request");
        j.record("ads", "shown");
        for (auto& e : j.take()) seen.push_back(e.name);
    }
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_EQ(j.dropped(), 0u);
}

// A capacity of 0 acts as 1: recording "y" pushes out "x".
TEST(Journal, ZeroCapacityStillKeepsTheNewest) {
    engine::Journal j(0);
    j.record("a", "x");
    j.record("a", "y");
    ASSERT_EQ(j.peek().size(), 1u);
    EXPECT_EQ(j.peek().front().name, "y");
}

}  // namespace
