// The headless device hands out the mix; opening a real device falls back to it when it must.
#include "engine/audio/audio_device.h"
#include "engine/audio/background_audio_device.h"
#include "engine/audio/dummy_audio_device.h"
#include "engine/audio/sdl_audio_device.h"

#include <gtest/gtest.h>

#include <SDL2/SDL_timer.h>

#include <cstdlib>

namespace engine::audio {
namespace {

TEST(DummyAudioDevice, PumpHandsOutTheMixBlockByBlock) {
    ClipLibrary clips;
    clips.add({"tone", k_mix_rate, std::vector<float>(300, 0.25f), false});
    Mixer mixer(clips);
    DummyAudioDevice device(mixer);
    const VoiceId v = mixer.play("tone");

    const auto first = device.pump(256);
    ASSERT_EQ(first.size(), 512u);
    EXPECT_FLOAT_EQ(first[0], 0.25f);
    EXPECT_FLOAT_EQ(first[511], 0.25f);

    const auto second = device.pump(256);  // the clip's last 44 frames, then silence
    EXPECT_FLOAT_EQ(second[2 * 43], 0.25f);
    EXPECT_FLOAT_EQ(second[2 * 44], 0.0f);
    EXPECT_FALSE(mixer.is_playing(v));
    EXPECT_EQ(device.frames_pumped(), 512u);
    EXPECT_EQ(device.last_block().data(), second.data());
}

TEST(DummyAudioDevice, AdvanceKeepsTimeWithoutMixing) {
    ClipLibrary clips;
    clips.add({"tone", k_mix_rate, std::vector<float>(300, 0.25f), false});
    clips.add({"hum", k_mix_rate, std::vector<float>(100, 0.5f), true});
    Mixer mixer(clips);
    DummyAudioDevice device(mixer);
    const VoiceId tone = mixer.play("tone");
    VoiceParams looped;
    looped.loop = true;
    const VoiceId hum = mixer.play("hum", looped);
    device.advance(256);
    EXPECT_TRUE(mixer.is_playing(tone));
    EXPECT_TRUE(device.last_block().empty());  // nothing was mixed
    device.advance(256);
    EXPECT_FALSE(mixer.is_playing(tone));  // ended on time all the same
    EXPECT_TRUE(mixer.is_playing(hum));
    EXPECT_EQ(mixer.active_voices(), 1u);
    EXPECT_EQ(device.frames_pumped(), 512u);
    // The loop is where mixing would have left it: 512 frames into a 100-frame clip.
    const auto block = device.pump(1);
    EXPECT_FLOAT_EQ(block[0], 0.5f);
}

TEST(OpenAudioDevice, HeadlessAndFailedOpensGetTheDummyDevice) {
    ClipLibrary clips;
    Mixer mixer(clips);
    EXPECT_TRUE(open_audio_device(mixer, true)->is_headless());

    // A driver that does not exist makes SDL's audio fail to start.
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const auto fallback = open_audio_device(mixer, false);
    ::unsetenv("SDL_AUDIODRIVER");
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->name(), "dummy");
}

// SDL's own silent driver runs a real audio thread, so this drives the callback path while the
// game thread steers voices (the race detector build watches the locking).
TEST(SdlAudioDevice, CallbackPullsTheMixOnSdlsThread) {
    ClipLibrary clips;
    clips.add({"tone", k_mix_rate, std::vector<float>(4800, 0.25f), false});
    Mixer mixer(clips);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto device = SdlAudioDevice::open(mixer);
    ::unsetenv("SDL_AUDIODRIVER");
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->is_headless());

    const Uint64 give_up = SDL_GetTicks64() + 5000;
    while (device->frames_mixed() < 4096 && SDL_GetTicks64() < give_up) {
        const VoiceId v = mixer.play("tone", {.loop = true});
        mixer.set_pitch(v, 1.5f);
        SDL_Delay(1);
        mixer.stop(v);
    }
    EXPECT_GE(device->frames_mixed(), 4096u);
    device.reset();  // closes while voices may still be starting; must not race the callback
    EXPECT_EQ(mixer.active_voices(), 0u);
}

// The window's sound card opens on a thread: the card pulls the mix once open, a card that cannot
// open ends as `failed` with nothing to pull, and one still opening can be dropped.
TEST(BackgroundAudioDevice, OpensOffTheCallersThreadOrReportsThatItCouldNot) {
    ClipLibrary clips;
    clips.add({"tone", k_mix_rate, std::vector<float>(4800, 0.25f), true});
    Mixer mixer(clips);
    mixer.play("tone", {.loop = true});  // started before the card is open: heard once it is

    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        BackgroundAudioDevice device(mixer);
        EXPECT_FALSE(device.is_headless());
        ASSERT_EQ(device.wait(), BackgroundAudioDevice::State::open);
        ASSERT_NE(device.device(), nullptr);
        const Uint64 give_up = SDL_GetTicks64() + 5000;
        while (device.device()->frames_mixed() < 4096 && SDL_GetTicks64() < give_up) SDL_Delay(1);
        EXPECT_GE(device.device()->frames_mixed(), 4096u);
    }
    { BackgroundAudioDevice dropped_at_once(mixer); }

    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    BackgroundAudioDevice failing(mixer);
    EXPECT_EQ(failing.wait(), BackgroundAudioDevice::State::failed);
    EXPECT_EQ(failing.device(), nullptr);
    ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace engine::audio
