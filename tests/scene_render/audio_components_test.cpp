// Sound components through the mixer, with the headless device pulling the mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_components.h"
#include "engine/audio/clip_library.h"
#include "engine/audio/dummy_audio_device.h"
#include "engine/audio/mixer.h"
#include "engine/core/engine.h"

namespace {

using namespace engine;
using namespace engine::audio;

// Checks sound sources and listeners against a working mixer without needing sound hardware. The
// fixture registers the mixer as an engine service, through which the components find it, and the
// device pulls blocks of the mix when a test asks. Tests drive the components, then judge the
// outcome by the count of active voices and the loudest sample. The last test leaves the service
// out.
class AudioComponentsTest : public ::testing::Test {
protected:
    AudioComponentsTest() {
        clips.add_builtin_clips();
        engine.set_service<Mixer>(&mixer);
    }
    // Returns the largest absolute sample of the next block, so 0 means silence. Each call moves
    // the mix on, so two calls measure different stretches of the sound.
    float peak(std::size_t frames = 4800) {
        const auto block = device.pump(frames);
        float p = 0.0f;
        for (float s : block) p = std::max(p, std::abs(s));
        return p;
    }
    // Makes a new object on each call and only sets the fields; nothing sounds until the test
    // calls play.
    AudioSource& source(const std::string& clip, bool loop = false) {
        auto& s = engine.create_object("Speaker").add_component<AudioSource>();
        s.clip = clip;
        s.loop = loop;
        return s;
    }

    Engine engine{EngineConfig{true, 1}};
    // The order of these members matters: the mixer is built on the clips and the device on the
    // mixer, and they are destroyed in reverse.
    ClipLibrary clips;
    Mixer mixer{clips};
    DummyAudioDevice device{mixer};
};

TEST_F(AudioComponentsTest, PlayStopAndRestart) {
    auto& s = source("engine", true);
    EXPECT_FALSE(s.is_playing());
    s.play();
    EXPECT_TRUE(s.is_playing());
    EXPECT_GT(peak(), 0.0f);
    s.play();  // restarts rather than doubling up
    EXPECT_EQ(mixer.active_voices(), 1u);
    s.pause();
    EXPECT_FALSE(s.is_playing());
    s.resume();
    EXPECT_TRUE(s.is_playing());
    s.stop();
    EXPECT_FALSE(s.is_playing());
    EXPECT_EQ(mixer.active_voices(), 0u);
    EXPECT_EQ(peak(), 0.0f);
    s.stop();  // twice is harmless
}

TEST_F(AudioComponentsTest, OneShotsLayerAndRespectTheEnabledFlag) {
    auto& s = source("engine", true);
    s.play();
    s.play_one_shot("coin");
    s.play_one_shot("blast", 0.5f);
    // One voice for the loop and one for each of the two one-shots.
    EXPECT_EQ(mixer.active_voices(), 3u);
    EXPECT_TRUE(s.is_playing());  // the source's own clip goes on

    s.set_enabled(false);  // disabling stops its own voice; one-shots are fire and forget
    EXPECT_FALSE(s.is_playing());
    // The device is not pumped in this test, so no one-shot runs out and a changed count can only
    // come from the calls below.
    const auto voices = mixer.active_voices();
    s.play_one_shot("coin");
    s.play();  // a loop started now would never be stopped
    EXPECT_FALSE(s.is_playing());
    EXPECT_EQ(mixer.active_voices(), voices);

    s.play_one_shot("no such clip");  // logged by the mixer, nothing plays
    // Enabling again does not bring the loop back: the count checked below is still the one taken
    // while disabled.
    s.set_enabled(true);
    s.play_one_shot("");
    EXPECT_EQ(mixer.active_voices(), voices);
}

TEST_F(AudioComponentsTest, PlayOnEnableAndDestroyStop) {
    Object& o = engine.create_object("Music");
    // The object is inactive before the component is added, so clip, loop and play_on_enable are
    // all set by the time it is first enabled.
    o.set_active(false);
    auto& s = o.add_component<AudioSource>();
    s.clip = "music";
    s.loop = true;
    s.play_on_enable = true;
    EXPECT_FALSE(s.is_playing());
    o.set_active(true);
    EXPECT_TRUE(s.is_playing());
    o.set_active(false);
    EXPECT_EQ(mixer.active_voices(), 0u);
    o.set_active(true);
    engine.destroy(o);
    engine.run_headless_frame();
    EXPECT_EQ(mixer.active_voices(), 0u);
}

TEST_F(AudioComponentsTest, VolumeAndPitchAreClampedIntoTheMixersRange) {
    auto& s = source("engine", true);
    s.volume = 5.0f;
    // Both fields are written directly, so play itself has to limit them. NaN compares false with
    // any bound, so a plain comparison would let it through.
    s.pitch = std::numeric_limits<float>::quiet_NaN();
    s.play();
    EXPECT_TRUE(s.is_playing());
    const float loud = peak();
    s.set_volume(0.25f);
    EXPECT_LT(peak(), loud);
    s.set_pitch(-3.0f);
    s.set_volume(std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isfinite(peak()));
}

TEST_F(AudioComponentsTest, MasterVolumeAndListener) {
    set_master_volume(engine, 0.3f);
    EXPECT_FLOAT_EQ(master_volume(engine), 0.3f);
    EXPECT_FLOAT_EQ(mixer.master_volume(), 0.3f);
    set_master_volume(engine, 2.0f);
    EXPECT_FLOAT_EQ(master_volume(engine), 1.0f);

    auto& s = source("engine", true);
    s.play();
    Object& ears = engine.create_object("Ears");
    auto& a = ears.add_component<AudioListener>();
    auto& b = engine.create_object("MoreEars").add_component<AudioListener>();
    // One active listener is enough. The flag drops only when a is disabled and b's object is
    // inactive, and the mix then goes silent.
    EXPECT_TRUE(mixer.listener_enabled());
    a.set_enabled(false);
    EXPECT_TRUE(mixer.listener_enabled());  // the other one still hears
    b.object().set_active(false);
    EXPECT_FALSE(mixer.listener_enabled());
    EXPECT_EQ(peak(), 0.0f);
    a.set_enabled(true);
    EXPECT_TRUE(mixer.listener_enabled());
    // The source was not played again: its voice outlived the time without a listener.
    EXPECT_GT(peak(), 0.0f);
}

TEST(AudioWithoutMixer, EverythingIsANoOp) {
    Engine engine{EngineConfig{true, 1}};
    auto& s = engine.create_object("Speaker").add_component<AudioSource>();
    s.clip = "coin";
    s.play();
    s.play_one_shot("blast");
    s.pause();
    s.resume();
    s.set_volume(0.5f);
    EXPECT_FALSE(s.is_playing());
    s.stop();
    engine.create_object("Ears").add_component<AudioListener>().set_enabled(false);
    set_master_volume(engine, 0.2f);
    // With no mixer to hold it, the 0.2 just set is dropped and the volume reads as full.
    EXPECT_FLOAT_EQ(master_volume(engine), 1.0f);
}

}  // namespace
