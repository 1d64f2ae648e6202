// Synthesis of the game's built-in sounds, so the game ships without audio files.
#pragma once

#include "engine/audio/audio_clip.h"

#include <vector>

namespace engine::audio::synth {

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
