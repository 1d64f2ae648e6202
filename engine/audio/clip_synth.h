// Synthesis of the game's built-in sounds, so the game ships without audio files.
#pragma once

#include "engine/audio/audio_clip.h"

#include <vector>

namespace engine::audio::synth {

// The one loudness of every built-in clip: the RMS of its loudest 50 ms. About the level of the
// engine and the music under play, so a one-shot stands out by its sound, not by its volume.
inline constexpr float k_loudness = 0.12f;
// No sample goes past this, even where the loudness would ask for more (short, spiky clips).
inline constexpr float k_peak_limit = 0.95f;

// Each call gives the same samples (the noise is seeded), at 48 kHz mono within -1..1.
AudioClip blast();
AudioClip collision_thud();
AudioClip pickup_chime();
AudioClip countdown_beep();
AudioClip go_beep();
AudioClip coin_tick();
AudioClip boost_whoosh();
AudioClip engine_hum();  // loopable; the game bends its pitch with the car's speed
AudioClip water_splash();
AudioClip ui_click();
AudioClip menu_music();  // loopable

// All of the above, named as the game asks for them.
std::vector<AudioClip> builtin_clips();

}  // namespace engine::audio::synth
