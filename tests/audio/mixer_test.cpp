// Pins what the mixer does with volume, pitch, loops, pausing and loud sums.
#include "engine/audio/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace engine::audio {
namespace {

// Feeds the mixer clips whose output can be worked out by hand: constant clips reveal gain, and a
// ramp reveals the position of the play head. The tests call mix themselves, so time moves by
// exactly the frames they ask for, and a change made between two calls shows in the next block.
// The last test instead mixes on a second thread while the first one starts and steers voices.
AudioClip constant_clip(const char* name, std::size_t frames, float value) {
    return AudioClip{name, k_mix_rate, std::vector<float>(frames, value), false};
}

// samples[i] = i / (2 * frames), so the output says exactly where the play head was; it stays
// below the soft clip's knee, where the mix is exactly linear.
AudioClip ramp_clip(const char* name, std::size_t frames) {
    AudioClip clip{name, k_mix_rate, std::vector<float>(frames), false};
    for (std::size_t i = 0; i < frames; ++i) clip.samples[i] = 0.5f * static_cast<float>(i) / static_cast<float>(frames);
    return clip;
}

class MixerTest : public ::testing::Test {
protected:
    MixerTest() : mixer(clips) {
        half = clips.add(constant_clip("half", 4800, 0.5f));
        loud = clips.add(constant_clip("loud", 4800, 0.9f));
        // At 100 frames, sample i is i / 200, the figure the play head checks below rely on.
        ramp = clips.add(ramp_clip("ramp", 100));
    }

    // Mixes `frames` and gives the left channel.
    std::vector<float> mix_left(std::size_t frames) {
        std::vector<float> stereo(frames * 2);
        mixer.mix(stereo.data(), frames);
        std::vector<float> left(frames);
        // The mix is interleaved, left then right, so frame i has its left sample at 2 * i.
        for (std::size_t i = 0; i < frames; ++i) left[i] = stereo[2 * i];
        return left;
    }

    // The library must be declared before the mixer: members are built in this order, and the
    // mixer is constructed from it.
    ClipLibrary clips;
    Mixer mixer;
    ClipId half = 0, loud = 0, ramp = 0;
};

TEST_F(MixerTest, MasterVolumeScalesTheMixAndIsClamped) {
    mixer.play(half);
    EXPECT_FLOAT_EQ(mix_left(1)[0], 0.5f);
    mixer.set_master_volume(0.5f);
    EXPECT_FLOAT_EQ(mix_left(1)[0], 0.25f);

    struct Case { float set; float reads; };
    // Too high clamps to 1, too low to 0, and NaN also reads as 0. NaN comes last because the
    // silent mix below depends on it.
    for (auto c : {Case{2.0f, 1.0f}, Case{-1.0f, 0.0f}, Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
        mixer.set_master_volume(c.set);
        EXPECT_FLOAT_EQ(mixer.master_volume(), c.reads) << "set to " << c.set;
    }
    EXPECT_FLOAT_EQ(mix_left(1)[0], 0.0f);  // master 0 after the NaN
}

TEST_F(MixerTest, VoiceVolumeAndPanShapeEachChannel) {
    const VoiceId v = mixer.play(half, {.volume = 0.5f, .pan = -1.0f});
    std::vector<float> stereo(2);
    mixer.mix(stereo.data(), 1);
    // Clip 0.5 times volume 0.5 times a pan gain of root 2, about 0.354. In the centre the gain is
    // 1 on each side, as the later checks show, so the squares of the two gains add up to 2 in
    // both positions.
    EXPECT_NEAR(stereo[0], 0.5f * 0.5f * std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(stereo[1], 0.0f, 1e-6f);
    mixer.set_volume(v, 3.0f);  // clamped to 1
    mixer.set_pan(v, 0.0f);
    mixer.mix(stereo.data(), 1);
    EXPECT_FLOAT_EQ(stereo[0], 0.5f);
    EXPECT_FLOAT_EQ(stereo[1], 0.5f);
}

TEST_F(MixerTest, ListenerOffSilencesButTimeGoesOn) {
    mixer.play(ramp, {.loop = true});
    mix_left(10);
    mixer.set_listener_enabled(false);
    const auto muted = mix_left(20);
    EXPECT_TRUE(std::all_of(muted.begin(), muted.end(), [](float s) { return s == 0.0f; }));
    mixer.set_listener_enabled(true);
    EXPECT_FLOAT_EQ(mix_left(1)[0], 0.15f);  // frame 30, not frame 10

    // A one-shot that runs out while muted is gone when the listener returns.
    const VoiceId shot = mixer.play(half);
    mixer.set_listener_enabled(false);
    // Exactly the length of the clip, so the shot reaches its end while nothing is heard.
    mix_left(4800);
    EXPECT_FALSE(mixer.is_playing(shot));
}

TEST_F(MixerTest, PitchChangesHowLongAClipLasts) {
    struct Case { float pitch; std::size_t frames; };
    for (auto c : {Case{1.0f, 4800}, Case{2.0f, 2400}, Case{0.5f, 9600}}) {
        const VoiceId v = mixer.play(half, {.pitch = c.pitch});
        // The 50 spare frames let the voice run past its end, so the count shows where it stopped
        // and is_playing has turned false.
        const auto out = mix_left(c.frames + 50);
        const auto sounding = static_cast<std::size_t>(std::count_if(out.begin(), out.end(), [](float s) { return s != 0.0f; }));
        EXPECT_EQ(sounding, c.frames) << "pitch " << c.pitch;
        EXPECT_FALSE(mixer.is_playing(v));
    }
}

TEST_F(MixerTest, SlowPitchInterpolatesBetweenSamples) {
    mixer.play(ramp, {.pitch = 0.5f});
    const auto out = mix_left(6);
    // Neighbouring ramp samples differ by 0.005 and half pitch moves half a sample per frame, so
    // the output climbs by 0.0025. Odd frames fall between two samples; picking the nearest one
    // would give steps instead.
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], 0.0025f * static_cast<float>(i), 1e-6f) << i;
}

TEST_F(MixerTest, LoopWrapsUntilTurnedOff) {
    const VoiceId v = mixer.play(ramp, {.loop = true});
    const auto out = mix_left(250);
    // 250 frames make two full passes and half of a third, which leaves the play head at frame 50.
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_FLOAT_EQ(out[i], static_cast<float>(i % 100) / 200.0f) << i;
    EXPECT_TRUE(mixer.is_playing(v));

    mixer.set_loop(v, false);  // finishes the pass it is in (frames 50..99), then ends
    // From frame 50 this reaches frame 99, with one frame still to play; the two frames mixed next
    // go past the end.
    mix_left(49);
    EXPECT_TRUE(mixer.is_playing(v));
    mix_left(2);
    EXPECT_FALSE(mixer.is_playing(v));
}

TEST_F(MixerTest, LoudSumsStayWithinOneAndQuietOnesAreUntouched) {
    // Four voices at 0.9 sum to 3.6, far beyond the range.
    for (int i = 0; i < 4; ++i) mixer.play(loud);
    std::vector<float> stereo(64);
    mixer.mix(stereo.data(), 32);
    for (float s : stereo) {
        EXPECT_LE(s, 1.0f);
        EXPECT_GT(s, 0.95f);  // bent towards the ceiling, not folded back
    }

    AudioClip broken = constant_clip("broken", 10, std::numeric_limits<float>::infinity());
    // The loud voices must go first, or they would still be in the sum with the infinite clip.
    mixer.stop_all();
    mixer.play(clips.add(std::move(broken)));
    mixer.play(half);
    mixer.mix(stereo.data(), 10);
    for (float s : stereo) EXPECT_TRUE(std::isfinite(s) && s >= -1.0f && s <= 1.0f);
}

TEST_F(MixerTest, StoppedAndUnknownVoicesAreSilentAndHarmless) {
    const VoiceId v = mixer.play(half);
    mixer.stop(v);
    const auto out = mix_left(16);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));
    EXPECT_FALSE(mixer.is_playing(v));

    // Stale, never-issued and failed ids change nothing.
    for (VoiceId id : {v, VoiceId{999}, k_no_voice}) {
        mixer.set_volume(id, 1.0f);
        mixer.resume(id);
        mixer.stop(id);
        EXPECT_FALSE(mixer.is_playing(id));
    }
    // An unknown id and an unknown name both yield k_no_voice and take up no voice, hence the zero
    // count below.
    EXPECT_EQ(mixer.play(ClipId{77}), k_no_voice);
    EXPECT_EQ(mixer.play("no-such-clip"), k_no_voice);
    EXPECT_EQ(mixer.active_voices(), 0u);
}

TEST_F(MixerTest, PauseHoldsThePlayHead) {
    const VoiceId v = mixer.play("ramp", {.loop = true});
    mix_left(10);
    mixer.pause(v);
    EXPECT_TRUE(mixer.is_paused(v));
    EXPECT_FALSE(mixer.is_playing(v));
    EXPECT_FLOAT_EQ(mix_left(1)[0], 0.0f);
    mixer.resume(v);
    // The head stood at frame 10, and 10 / 200 is 0.05. Had the paused frame counted, this would
    // read 0.055.
    EXPECT_FLOAT_EQ(mix_left(1)[0], 0.05f);
}

TEST_F(MixerTest, AFullMixerCutsTheOldestOneShotButNeverALoop) {
    const VoiceId engine_loop = mixer.play(ramp, {.loop = true});
    const VoiceId oldest_shot = mixer.play(half);
    // Starts at 2 because the loop and the first shot already hold two voices; the loop fills the
    // mixer exactly, so the next play has to cut one.
    for (std::size_t i = 2; i < Mixer::k_max_voices; ++i) mixer.play(half);
    const VoiceId newest = mixer.play(half);
    EXPECT_NE(newest, k_no_voice);
    EXPECT_FALSE(mixer.is_playing(oldest_shot));
    EXPECT_TRUE(mixer.is_playing(engine_loop));
    // The count stays at the limit because the newest shot took the place of the oldest.
    EXPECT_EQ(mixer.active_voices(), Mixer::k_max_voices);

    mixer.stop_all();
    // With loops in every slot there is nothing that may be cut, so the new shot is refused.
    for (std::size_t i = 0; i < Mixer::k_max_voices; ++i) mixer.play(ramp, {.loop = true});
    EXPECT_EQ(mixer.play(half), k_no_voice);
}

// The audio thread mixes while the game thread starts and steers voices.
TEST_F(MixerTest, MixingAlongsideTheGameThreadIsSafe) {
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> block(512);
        while (!done.load()) mixer.mix(block.data(), 256);
    });
    for (int i = 0; i < 2000; ++i) {
        // Starts far more voices than the mixer holds and stops only every third, so voices are
        // also cut or run out while the other thread is mixing.
        const VoiceId v = mixer.play(i % 2 ? half : ramp, {.pitch = 1.5f});
        mixer.set_pitch(v, 0.7f);
        if (i % 3 == 0) mixer.stop(v);
    }
    // Must be set before the join, since the audio thread loops until it sees the flag.
    done = true;
    audio.join();
    // Only the upper bound can be checked: how many voices are left depends on how much the other
    // thread managed to mix.
    EXPECT_LE(mixer.active_voices(), Mixer::k_max_voices);
}

}  // namespace
}  // namespace engine::audio
