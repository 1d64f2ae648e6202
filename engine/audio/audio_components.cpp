// Sound components: sources and the listener as thin handles on the mixer's voices.
#include "engine/audio/audio_components.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/audio/mixer.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/core/reflection.h"

namespace engine::audio {

namespace {

// Null when the engine has no mixer service; the callers check for it and then play nothing.
Mixer* mixer_of(const Component& c) { return c.engine().service<Mixer>(); }

// std::clamp would let NaN through, so non-finite values are caught first. They become silence:
// 1.7 gives 1, but infinity gives 0.
float clamp_volume(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
// A non-finite pitch falls back to 1, the clip's normal speed.
float clamp_pitch(float p) {
    return std::isfinite(p) ? std::clamp(p, Mixer::k_min_pitch, Mixer::k_max_pitch) : 1.0f;
}

}  // namespace

void AudioSource::play() {
    Mixer* mixer = mixer_of(*this);
    if (!mixer) return;
    // The old voice ends before the checks below, so play() on a disabled source or with an empty
    // clip still silences what was playing.
    if (voice_ != k_no_voice) mixer->stop(voice_);
    // Cleared now so that the early returns leave no handle to a stopped voice.
    voice_ = k_no_voice;
    // A disabled source stays silent: nothing would stop a loop it started until it was enabled again.
    if (!is_active_and_enabled()) {
        spdlog::debug("{}: play() on a disabled source ignored", describe());
        return;
    }
    if (clip.empty()) return;
    VoiceParams params;
    params.volume = clamp_volume(volume);
    params.pitch = clamp_pitch(pitch);
    params.loop = loop;
    voice_ = mixer->play(clip, params);
}

// Harmless to repeat: the first call clears the handle and later ones return at once, so
// on_disable and on_destroy can both call it.
void AudioSource::stop() {
    if (voice_ == k_no_voice) return;
    if (Mixer* mixer = mixer_of(*this)) mixer->stop(voice_);
    voice_ = k_no_voice;
}

void AudioSource::pause() {
    if (Mixer* mixer = mixer_of(*this); mixer && voice_ != k_no_voice) mixer->pause(voice_);
}

void AudioSource::resume() {
    if (Mixer* mixer = mixer_of(*this); mixer && voice_ != k_no_voice) mixer->resume(voice_);
}

// The handle stays set after a sound runs out by itself, so only the mixer can tell whether it is
// still playing.
bool AudioSource::is_playing() const {
    const Mixer* mixer = mixer_of(*this);
    return mixer && voice_ != k_no_voice && mixer->is_playing(voice_);
}

void AudioSource::play_one_shot(const std::string& one_shot, float volume_scale) {
    if (!is_active_and_enabled() || one_shot.empty()) return;
    VoiceParams params;
    // The product is clamped, not the factors: volume 0.8 at scale 0.5 gives 0.4, at scale 2 it
    // gives 1. A non-finite scale mutes the sound.
    params.volume = clamp_volume(volume * (std::isfinite(volume_scale) ? volume_scale : 0.0f));
    // Headless runs (scenarios, the autopilot) read what was heard from the journal; a window run
    // keeps no record, as nobody would read it.
    if (engine().headless())
        engine().journal().record("sound", one_shot, {{"object", object().path()}, {"volume", params.volume}},
                                  time().time);
    // Looked up after the journal entry, so a headless run records the sound even without a mixer.
    Mixer* mixer = mixer_of(*this);
    if (!mixer) return;
    params.pitch = clamp_pitch(pitch);
    // The returned voice is not kept, so stop(), pause() and the setters do not reach a one-shot
    // already started.
    mixer->play(one_shot, params);
}

// The field keeps the value as given and only the mixer gets the clamped one; play() clamps the
// field again for the next voice.
void AudioSource::set_pitch(float p) {
    pitch = p;
    if (Mixer* mixer = mixer_of(*this); mixer && voice_ != k_no_voice) mixer->set_pitch(voice_, clamp_pitch(p));
}

void AudioSource::set_volume(float v) {
    volume = v;
    if (Mixer* mixer = mixer_of(*this); mixer && voice_ != k_no_voice) mixer->set_volume(voice_, clamp_volume(v));
}

void AudioSource::on_enable() {
    if (play_on_enable) play();
}

void AudioSource::on_disable() { stop(); }

void AudioSource::on_destroy() { stop(); }

void AudioListener::on_enable() {
    if (Mixer* mixer = mixer_of(*this)) mixer->set_listener_enabled(true);
}

// With two enabled listeners, disabling one leaves the sound on; only the last one to go switches
// it off.
void AudioListener::on_disable() {
    Mixer* mixer = mixer_of(*this);
    if (!mixer) return;
    // Another enabled listener still hears the scene.
    for (AudioListener* other : engine().find_components<AudioListener>())
        if (other != this && other->is_active_and_enabled()) return;
    mixer->set_listener_enabled(false);
}

void set_master_volume(Engine& engine, float volume) {
    if (Mixer* mixer = engine.service<Mixer>()) mixer->set_master_volume(volume);
}

// Without a mixer this reads as full volume, whatever was set before.
float master_volume(const Engine& engine) {
    const Mixer* mixer = engine.service<Mixer>();
    return mixer ? mixer->master_volume() : 1.0f;
}

void register_audio_types(TypeRegistry& types) {
    types.add<AudioSource>("AudioSource")
        .field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("play_on_enable", &AudioSource::play_on_enable)
        .method("play", &AudioSource::play)
        .method("stop", &AudioSource::stop)
        .method("pause", &AudioSource::pause)
        .method("resume", &AudioSource::resume)
        .method("play_one_shot", &AudioSource::play_one_shot_clip)
        .method("set_pitch", &AudioSource::set_pitch)
        .method("set_volume", &AudioSource::set_volume);
    types.add<AudioListener>("AudioListener");
}

}  // namespace engine::audio
