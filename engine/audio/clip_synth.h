// Synthesis of the game's built-in sounds, so the game ships without audio files.
#pragma once

#include "engine/audio/audio_clip.h"

#include <vector>

namespace engine::audio::synth {

// The game's mix, as released games set it: the music sits at about -18 dBFS RMS over its whole
// length, and every effect's loudest 50 ms (its momentary loudness) at about -14 dBFS, so effects
// stand above the music and no one of them shouts over another. Scenes set voice volumes on top
// (the music under play a little lower than in the menu, where it plays alone).
inline constexpr float k_music_rms = 0.126f;  // -18 dBFS
inline constexpr float k_loudness = 0.2f;     // -14 dBFS, momentary, for every effect
// No sample goes past this, even where the loudness would ask for more (short, spiky clips).
inline constexpr float k_peak_limit = 0.95f;
// Long enough that a player in the menu for a minute never hears it come round.
inline constexpr double k_music_seconds = 68.0;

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
AudioClip menu_music();  // loopable, k_music_seconds long

// All of the above, named as the game asks for them.
std::vector<AudioClip> builtin_clips();

}  // namespace engine::audio::synth
