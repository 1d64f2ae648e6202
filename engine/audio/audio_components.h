// Sound in the scene: sources that play the synthesised clips, the listener switch and the master
// volume. Headless runs mix into a dummy device, so everything here behaves the same there.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace engine {
class Engine;
class TypeRegistry;
}  // namespace engine

namespace engine::audio {

class Mixer;

// A sound source. Clip fields anywhere in the game are clip names ("blast", "colision", "pickup",
// "beep", "go", "coin", "boost", "engine", "splash", "click", "music").
class AudioSource : public Component {
public:
    std::string clip;  // for play(); one-shots name their own
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool play_on_enable = false;

    void play();   // the source's own clip, restarting it; nothing while the source is disabled
    void stop();
    void pause();
    void resume();
    bool is_playing() const;
    // Plays `clip` once over whatever the source plays; does nothing while the source is disabled.
    void play_one_shot(const std::string& clip, float volume_scale = 1.0f);
    // The same at full scale, for content and delayed calls that name a method with one argument.
    void play_one_shot_clip(const std::string& clip) { play_one_shot(clip); }
    void set_pitch(float pitch);
    void set_volume(float volume);

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

private:
    uint64_t voice_ = 0;
};

// The scene's ears: while no enabled listener is active the scene is silent.
class AudioListener : public Component {
public:
    void on_enable() override;
    void on_disable() override;
};

// The global volume 0..1 (the game's volume sliders), through the engine's mixer service.
void set_master_volume(Engine& engine, float volume);
float master_volume(const Engine& engine);

void register_audio_types(TypeRegistry& types);

}  // namespace engine::audio
