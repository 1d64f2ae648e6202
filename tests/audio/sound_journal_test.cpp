// Headless runs keep a record of the one-shot sounds that played, for scenarios to check.
#include <gtest/gtest.h>

#include "engine/audio/audio_components.h"
#include "engine/audio/mixer.h"
#include "engine/core/engine.h"

namespace engine::audio {
namespace {

TEST(SoundJournal, OneShotsOfEnabledSourcesAreRecordedByClipName) {
    Engine e;  // headless
    register_audio_types(e.types());
    ClipLibrary clips;
    clips.add({"coin", k_mix_rate, std::vector<float>(300, 0.25f), false});
    Mixer mixer(clips);
    e.set_service<Mixer>(&mixer);
    auto& source = e.create_object("Speaker").add_component<AudioSource>();
    source.volume = 0.5f;

    source.play_one_shot("coin");
    source.play_one_shot("unknown");  // logged by the mixer, and still what the game asked for
    source.set_enabled(false);
    source.play_one_shot("coin");  // a disabled source plays nothing
    const auto& entries = e.journal().peek();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].channel, "sound");
    EXPECT_EQ(entries[0].name, "coin");
    EXPECT_EQ(entries[0].params["object"], "/Speaker");
    EXPECT_FLOAT_EQ(entries[0].params["volume"].get<float>(), 0.5f);
    EXPECT_EQ(entries[1].name, "unknown");
    EXPECT_EQ(mixer.active_voices(), 1u);

    Engine windowed(EngineConfig{false});
    register_audio_types(windowed.types());
    windowed.set_service<Mixer>(&mixer);
    windowed.create_object("Speaker").add_component<AudioSource>().play_one_shot("coin");
    EXPECT_TRUE(windowed.journal().peek().empty());
    windowed.shutdown();
    e.shutdown();
}

}  // namespace
}  // namespace engine::audio
