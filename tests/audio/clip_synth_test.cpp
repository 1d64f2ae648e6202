// Checks the synthesised clips are real, well-behaved sound and that the loops join up.
#include "engine/audio/clip_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace engine::audio {
namespace {

class BuiltinClips : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        library = new ClipLibrary();
        library->add_builtin_clips();
    }
    static void TearDownTestSuite() { delete library; }
    static ClipLibrary* library;
};
ClipLibrary* BuiltinClips::library = nullptr;

TEST_F(BuiltinClips, EveryClipIsAudibleFiniteAndInRange) {
    for (const char* name : {"blast", "colision", "pickup", "beep", "go", "coin", "boost", "engine", "splash",
                             "click", "music"}) {
        SCOPED_TRACE(name);
        const auto clip = library->get(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->sample_rate, k_mix_rate);
        ASSERT_FALSE(clip->samples.empty());
        double energy = 0.0;
        for (float s : clip->samples) {
            ASSERT_TRUE(std::isfinite(s));
            ASSERT_LE(std::fabs(s), 1.0f);
            energy += static_cast<double>(s) * s;
        }
        EXPECT_GT(std::sqrt(energy / static_cast<double>(clip->samples.size())), 0.01);
    }
    EXPECT_EQ(library->size(), 11u);
}

TEST_F(BuiltinClips, LoopsJoinWithoutAJump) {
    for (const char* name : {"engine", "music"}) {
        SCOPED_TRACE(name);
        const auto clip = library->get(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_TRUE(clip->loopable);
        const auto& s = clip->samples;
        float largest_step = 0.0f;
        for (std::size_t i = 1; i < s.size(); ++i) largest_step = std::max(largest_step, std::fabs(s[i] - s[i - 1]));
        EXPECT_LE(std::fabs(s.front() - s.back()), largest_step);
    }
}

TEST_F(BuiltinClips, OneShotsStartAndEndQuietly) {
    for (const char* name : {"blast", "colision", "pickup", "beep", "go", "coin", "boost", "splash", "click"}) {
        const auto clip = library->get(name);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_LT(std::fabs(clip->samples.front()), 0.01f) << name;
        EXPECT_LT(std::fabs(clip->samples.back()), 0.01f) << name;
    }
}

TEST(ClipLibrary, ReplacingAClipKeepsItsId) {
    ClipLibrary library;
    const ClipId first = library.add({"tone", k_mix_rate, {0.1f}, false});
    const ClipId other = library.add({"other", k_mix_rate, {0.2f}, false});
    EXPECT_EQ(library.add({"tone", k_mix_rate, {0.3f, 0.3f}, false}), first);
    EXPECT_NE(first, other);
    EXPECT_EQ(library.get(first)->samples.size(), 2u);
    EXPECT_EQ(library.get(ClipId{42}), nullptr);
    EXPECT_FALSE(library.find("missing").has_value());
}

}  // namespace
}  // namespace engine::audio
