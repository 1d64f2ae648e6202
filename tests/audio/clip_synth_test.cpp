// Checks the synthesised clips are real, well-behaved sound and that the loops join up.
#include "engine/audio/clip_library.h"
#include "engine/audio/clip_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace engine::audio {
namespace {

// Synthesises the built-in clips once for the whole suite and measures their raw samples for
// range, loudness, clean ends and loop seams. The tests on this fixture share one library through
// the static pointer, so they only read from it; a clip added or replaced there would change the
// count and ids that other tests compare. Tests that add clips build a local library instead, and
// the background synthesis is checked by comparing such a library with the shared one.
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
            // The ASSERT forms leave the test at the first bad sample, so a broken clip gives one
            // failure instead of one for each of its samples.
            ASSERT_TRUE(std::isfinite(s));
            ASSERT_LE(std::fabs(s), 1.0f);
            energy += static_cast<double>(s) * s;
        }
        EXPECT_GT(std::sqrt(energy / static_cast<double>(clip->samples.size())), 0.01);
    }
    // Equals the number of names in the list above, so a new built-in clip has to be added to both
    // the list and this count.
    EXPECT_EQ(library->size(), 11u);
}

// Loudest 50 ms of a clip, as RMS: what a player hears as how loud it is.
double momentary_loudness(const std::vector<float>& s) {
    // A clip shorter than the window is measured whole.
    const std::size_t window = std::min<std::size_t>(s.size(), k_mix_rate / 20);
    double best = 0.0;
    // Windows overlap by about three quarters, so a short burst is not split between two of them.
    // A window of 2400 samples moves on by 601; the added 1 keeps the step above zero when the
    // window has fewer than 4 samples.
    for (std::size_t start = 0; start + window <= s.size(); start += window / 4 + 1) {
        double sum = 0.0;
        for (std::size_t i = start; i < start + window; ++i) sum += static_cast<double>(s[i]) * s[i];
        best = std::max(best, sum / static_cast<double>(window));
    }
    return std::sqrt(best);
}

TEST_F(BuiltinClips, TheMusicSitsAtMinus18DbfsAndRunsPastAMinuteBeforeItLoops) {
    const auto clip = library->get("music");
    ASSERT_NE(clip, nullptr);
    double sum = 0.0;
    float peak = 0.0f;
    for (float v : clip->samples) sum += static_cast<double>(v) * v, peak = std::max(peak, std::fabs(v));
    const double rms = std::sqrt(sum / static_cast<double>(clip->samples.size()));
    // -18 dBFS is an RMS of about 0.126, and the half decibel either way admits roughly 0.119 to
    // 0.133.
    EXPECT_NEAR(20.0 * std::log10(rms), -18.0, 0.5);
    EXPECT_LE(peak, synth::k_peak_limit + 1e-6f);
    EXPECT_GE(static_cast<double>(clip->samples.size()) / clip->sample_rate, 60.0);
    // Effects stand above it.
    EXPECT_GT(synth::k_loudness, synth::k_music_rms * 1.4f);
}

TEST_F(BuiltinClips, EveryEffectPlaysAtOneLoudness) {
    // The "go" beep once measured 0.44 RMS against 0.10 for the level around it.
    for (const char* name : {"blast", "colision", "pickup", "beep", "go", "coin", "boost", "engine", "splash",
                             "click"}) {
        SCOPED_TRACE(name);
        const auto clip = library->get(name);
        ASSERT_NE(clip, nullptr);
        const double loudness = momentary_loudness(clip->samples);
        EXPECT_GT(loudness, synth::k_loudness * 0.75);
        EXPECT_LT(loudness, synth::k_loudness * 1.25);
        float peak = 0.0f;
        for (float v : clip->samples) peak = std::max(peak, std::fabs(v));
        EXPECT_LE(peak, synth::k_peak_limit + 1e-6f);
    }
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
        // Wrapping from the last sample to the first counts as one more step, which may be no
        // larger than the largest step inside the clip. With a last sample of 0.02 and a first of
        // -0.01 the seam is 0.03, which passes if some neighbouring pair differs by at least that
        // much.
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
    // The second "tone" has two samples where the first had one, so the size check below shows
    // that the content was replaced under the old id.
    EXPECT_EQ(library.add({"tone", k_mix_rate, {0.3f, 0.3f}, false}), first);
    EXPECT_NE(first, other);
    EXPECT_EQ(library.get(first)->samples.size(), 2u);
    EXPECT_EQ(library.get(ClipId{42}), nullptr);
    EXPECT_FALSE(library.find("missing").has_value());
}

// The window's start-up synthesises on a thread: whatever is asked first (a look-up by name or id,
// the list, an added clip) waits for the same clips, under the same ids, as the plain synthesis.
TEST_F(BuiltinClips, BackgroundSynthesisGivesTheSameClipsUnderTheSameIds) {
    const std::vector<std::string> names = library->names();
    // Each pass uses a fresh library, because only the first request can meet a synthesis that is
    // still running.
    for (int first_ask = 0; first_ask < 4; ++first_ask) {
        ClipLibrary late;
        late.add_builtin_clips_in_background();
        SCOPED_TRACE(first_ask);
        switch (first_ask) {
        case 0: EXPECT_EQ(late.find("music"), library->find("music")); break;
        case 1: ASSERT_NE(late.get(ClipId{0}), nullptr); break;
        case 2: EXPECT_EQ(late.names(), names); break;
        // The added clip must queue behind the built-in ones: with 11 of them holding ids 0 to 10,
        // "tone" gets 11.
        case 3: EXPECT_EQ(late.add({"tone", k_mix_rate, {0.1f}, false}), static_cast<ClipId>(names.size())); break;
        }
        // At least, not exactly, because the last pass has added a clip of its own.
        ASSERT_GE(late.size(), names.size());
        for (const std::string& name : names) {
            EXPECT_EQ(late.find(name), library->find(name)) << name;
            // Samples are compared for exact equality, so the synthesis has to be deterministic:
            // any unseeded noise would fail here.
            EXPECT_EQ(late.get(name)->samples, library->get(name)->samples) << name;
        }
    }
    ClipLibrary never_asked;  // goes while the synthesis may still run
    never_asked.add_builtin_clips_in_background();
}

}  // namespace
}  // namespace engine::audio
