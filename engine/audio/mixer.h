// The game's software mixer: voices of library clips summed into float stereo at 48 kHz.
#pragma once

#include "engine/audio/clip_library.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace engine::audio {

// 0 never names a voice, so a failed play() can be passed to stop() and friends harmlessly.
using VoiceId = std::uint64_t;
inline constexpr VoiceId k_no_voice = 0;

struct VoiceParams {
    float volume = 1.0f;  // clamped to 0..1
    float pitch = 1.0f;   // playback rate; 2 plays an octave up in half the time
    bool loop = false;
    float pan = 0.0f;     // -1 left .. 1 right, equal power
};

// The audio callback mixes under the same lock the game thread takes to start and steer voices,
// and each hold is short (one block of mixing at most). play() reads the clip library on the
// calling thread, so clips are added and voices started from the game thread.
class Mixer {
public:
    static constexpr int k_channels = 2;
    static constexpr std::size_t k_max_voices = 64;
    static constexpr float k_min_pitch = 0.01f;
    static constexpr float k_max_pitch = 8.0f;

    // The library must outlive the mixer; clip data is shared, so later additions are fine.
    explicit Mixer(const ClipLibrary& clips);

    // Starts a voice. An unknown clip is logged and gives k_no_voice. When every voice is busy
    // the oldest one-shot is cut to make room; if all of them loop, the new sound is dropped.
    VoiceId play(ClipId clip, const VoiceParams& params = {});
    VoiceId play(std::string_view clip_name, const VoiceParams& params = {});

    void stop(VoiceId voice);
    void stop_all();
    void pause(VoiceId voice);
    void resume(VoiceId voice);
    void set_volume(VoiceId voice, float volume);
    void set_pitch(VoiceId voice, float pitch);
    void set_pan(VoiceId voice, float pan);
    void set_loop(VoiceId voice, bool loop);

    // True while the voice has sound left to play and is not paused.
    bool is_playing(VoiceId voice) const;
    bool is_paused(VoiceId voice) const;
    std::size_t active_voices() const;

    void set_master_volume(float volume);  // clamped to 0..1; not a number counts as 0
    float master_volume() const;

    // The scene's listener switch: while off the output is silent, but voices keep their
    // place in time, so a one-shot that would have ended while muted is gone when it returns.
    void set_listener_enabled(bool enabled);
    bool listener_enabled() const;

    // Writes `frames` interleaved stereo frames (2 * frames floats), each within -1..1.
    void mix(float* out, std::size_t frames);
    // Moves every voice on by `frames` without producing sound: a headless run that nobody
    // listens to keeps its timing (one-shots end, loops go round) for a fraction of mix()'s cost.
    void advance(std::size_t frames);

private:
    struct Voice {
        VoiceId id = k_no_voice;
        std::shared_ptr<const AudioClip> clip;
        double position = 0.0;  // in source frames
        float volume = 1.0f;
        float pitch = 1.0f;
        float pan = 0.0f;
        bool loop = false;
        bool paused = false;
    };

    Voice* find_locked(VoiceId voice);
    const Voice* find_locked(VoiceId voice) const;
    VoiceId start_locked(std::shared_ptr<const AudioClip> clip, const VoiceParams& params);
    // Adds one voice into `out`; returns false once a one-shot has run off its end.
    bool render_voice(Voice& voice, float* out, std::size_t frames, bool audible) const;

    const ClipLibrary& clips_;
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    VoiceId next_id_ = 1;
    float master_volume_ = 1.0f;
    bool listener_enabled_ = true;
};

}  // namespace engine::audio
