// The game's software mixer: voices of library clips summed into float stereo at 48 kHz.
#include "engine/audio/mixer.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

namespace engine::audio {
namespace {

// Voices start on the caller's thread, then mix() or advance() moves them on block by block and
// drops the one-shots that have run out. Clip data is looked up before the lock is taken. From
// there the voice list, master volume and listener switch are touched only under one mutex, and
// the _locked helpers expect the caller to hold it. Parameters pass through the clamps here both
// at start and in the setters, so rendering can trust the ranges and never meets a NaN.
float clamp_unit(float value) {
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

// The lower bound is above zero, so a play head always moves forward and a one-shot always ends. A
// value that is not finite falls back to normal speed, not to the minimum.
float clamp_pitch(float pitch) {
    return std::isfinite(pitch) ? std::clamp(pitch, Mixer::k_min_pitch, Mixer::k_max_pitch)
                                : 1.0f;
}

float clamp_pan(float pan) {
    return std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
}

// Linear below the knee so quiet mixes are untouched and master volume scales them exactly;
// above it a tanh shoulder bends loud sums towards 1 instead of clipping them square.
float soft_clip(float x) {
    constexpr float knee = 0.8f;
    constexpr float room = 1.0f - knee;
    if (!std::isfinite(x)) return 0.0f;
    const float magnitude = std::fabs(x);
    if (magnitude <= knee) return x;
    // The tanh starts with slope 1 at the knee, so the curve has no kink there. An input of 1.0
    // gives 0.8 + 0.2 * tanh(1), about 0.952.
    const float shaped = knee + room * std::tanh((magnitude - knee) / room);
    return std::copysign(shaped, x);
}

}  // namespace

Mixer::Mixer(const ClipLibrary& clips) : clips_(clips) { voices_.reserve(k_max_voices); }

VoiceId Mixer::play(ClipId clip, const VoiceParams& params) {
    auto data = clips_.get(clip);
    if (!data) {
        spdlog::warn("audio: play of unknown clip id {}", clip);
        return k_no_voice;
    }
    std::lock_guard lock(mutex_);
    return start_locked(std::move(data), params);
}

VoiceId Mixer::play(std::string_view clip_name, const VoiceParams& params) {
    auto data = clips_.get(clip_name);
    if (!data) {
        spdlog::warn("audio: play of unknown clip \"{}\"", clip_name);
        return k_no_voice;
    }
    std::lock_guard lock(mutex_);
    return start_locked(std::move(data), params);
}

// Call with mutex_ held; it is not recursive, so locking again here would deadlock.
VoiceId Mixer::start_locked(std::shared_ptr<const AudioClip> clip, const VoiceParams& params) {
    // Rendering relies on this check: with no samples, count - 1 would wrap round and fmod would
    // divide by zero.
    if (clip->samples.empty() || clip->sample_rate <= 0) return k_no_voice;
    if (voices_.size() >= k_max_voices) {
        // Ids only grow, so the lowest id among the one-shots is the oldest.
        auto oldest = voices_.end();
        for (auto it = voices_.begin(); it != voices_.end(); ++it) {
            // Paused one-shots are candidates too, since they still fill a slot. Loops are passed
            // over whatever their age.
            if (!it->loop && (oldest == voices_.end() || it->id < oldest->id)) oldest = it;
        }
        if (oldest == voices_.end()) {
            spdlog::warn("audio: all {} voices are looping; \"{}\" not played", k_max_voices,
                         clip->name);
            return k_no_voice;
        }
        voices_.erase(oldest);
    }
    Voice voice;
    voice.id = next_id_++;
    // The voice shares ownership, so the samples stay alive for as long as it plays.
    voice.clip = std::move(clip);
    voice.volume = clamp_unit(params.volume);
    voice.pitch = clamp_pitch(params.pitch);
    voice.pan = clamp_pan(params.pan);
    voice.loop = params.loop;
    voices_.push_back(std::move(voice));
    return voices_.back().id;
}

// The pointer is good only while the lock is held, because starting or erasing a voice can move
// the others within the vector. An id whose voice has ended gives null, which makes the setters do
// nothing.
Mixer::Voice* Mixer::find_locked(VoiceId voice) {
    if (voice == k_no_voice) return nullptr;
    for (auto& v : voices_) {
        if (v.id == voice) return &v;
    }
    return nullptr;
}

const Mixer::Voice* Mixer::find_locked(VoiceId voice) const {
    return const_cast<Mixer*>(this)->find_locked(voice);
}

void Mixer::stop(VoiceId voice) {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
}

void Mixer::stop_all() {
    std::lock_guard lock(mutex_);
    voices_.clear();
}

void Mixer::pause(VoiceId voice) {
    std::lock_guard lock(mutex_);
    if (auto* v = find_locked(voice)) v->paused = true;
}

void Mixer::resume(VoiceId voice) {
    std::lock_guard lock(mutex_);
    if (auto* v = find_locked(voice)) v->paused = false;
}

void Mixer::set_volume(VoiceId voice, float volume) {
    std::lock_guard lock(mutex_);
    if (auto* v = find_locked(voice)) v->volume = clamp_unit(volume);
}

void Mixer::set_pitch(VoiceId voice, float pitch) {
    std::lock_guard lock(mutex_);
    if (auto* v = find_locked(voice)) v->pitch = clamp_pitch(pitch);
}

void Mixer::set_pan(VoiceId voice, float pan) {
    std::lock_guard lock(mutex_);
    if (auto* v = find_locked(voice)) v->pan = clamp_pan(pan);
}

// The flag is read afresh in each block, so switching it off lets the current pass run to the end
// of the clip, after which the voice is removed. It also makes the voice open to being cut when
// the slots are full.
void Mixer::set_loop(VoiceId voice, bool loop) {
    std::lock_guard lock(mutex_);
    if (auto* v = find_locked(voice)) v->loop = loop;
}

bool Mixer::is_playing(VoiceId voice) const {
    std::lock_guard lock(mutex_);
    const auto* v = find_locked(voice);
    // A finished one-shot has already been erased by mix() or advance(), so being found and not
    // paused is enough.
    return v && !v->paused;
}

bool Mixer::is_paused(VoiceId voice) const {
    std::lock_guard lock(mutex_);
    const auto* v = find_locked(voice);
    return v && v->paused;
}

std::size_t Mixer::active_voices() const {
    std::lock_guard lock(mutex_);
    return voices_.size();
}

void Mixer::set_master_volume(float volume) {
    std::lock_guard lock(mutex_);
    master_volume_ = clamp_unit(volume);
}

float Mixer::master_volume() const {
    std::lock_guard lock(mutex_);
    return master_volume_;
}

void Mixer::set_listener_enabled(bool enabled) {
    std::lock_guard lock(mutex_);
    listener_enabled_ = enabled;
}

bool Mixer::listener_enabled() const {
    std::lock_guard lock(mutex_);
    return listener_enabled_;
}

// Resamples by stepping a fractional play head through the clip and interpolating between
// neighbouring samples. The caller must erase the voice when this returns false. With audible
// false, out is never touched and may be null.
bool Mixer::render_voice(Voice& voice, float* out, std::size_t frames, bool audible) const {
    const auto& samples = voice.clip->samples;
    const std::size_t count = samples.size();
    const double length = static_cast<double>(count);
    // Source frames per output frame: a 24000 Hz clip at pitch 2 in a 48000 Hz mix steps by 1.0,
    // and at pitch 1 by 0.5.
    const double step =
        static_cast<double>(voice.pitch) * voice.clip->sample_rate / static_cast<double>(k_mix_rate);

    if (!audible) {
        // Muted: only move the play head along.
        voice.position += step * static_cast<double>(frames);
        if (voice.position < length) return true;
        if (!voice.loop) return false;
        // A block can cover several rounds of a short loop, so one subtraction would not do:
        // position 250 in a clip of 100 samples becomes 50.
        voice.position = std::fmod(voice.position, length);
        return true;
    }

    // Equal-power pan keeps a centred voice at the same loudness as a hard-panned one.
    const float angle = (voice.pan + 1.0f) * 0.25f * 3.14159265f;
    // The factor is the square root of 2, which brings a centred voice to gain 1 on both sides.
    // Hard left gives about 1.414 and 0, so a panned voice can pass full scale before the soft
    // clip.
    const float gain_left = voice.volume * std::cos(angle) * 1.41421356f;
    const float gain_right = voice.volume * std::sin(angle) * 1.41421356f;

    double pos = voice.position;
    for (std::size_t f = 0; f < frames; ++f) {
        // Checked before the read, so index stays below count. A loop may also enter the block
        // already past its end, as the last step of the block before is not wrapped.
        if (pos >= length) {
            if (!voice.loop) {
                voice.position = pos;
                return false;
            }
            pos = std::fmod(pos, length);
        }
        const auto index = static_cast<std::size_t>(pos);
        const float frac = static_cast<float>(pos - static_cast<double>(index));
        // A loop reads on into its first sample; a one-shot holds its last one.
        std::size_t next = index + 1;
        if (next >= count) next = voice.loop ? 0 : count - 1;
        // At position 2.25 this is sample 2 plus a quarter of the way to sample 3.
        const float s = samples[index] + (samples[next] - samples[index]) * frac;
        out[2 * f] += s * gain_left;
        out[2 * f + 1] += s * gain_right;
        pos += step;
    }
    voice.position = pos;
    // A one-shot that ends exactly with the block is dropped now, not one block later.
    if (pos >= length && !voice.loop) return false;
    return true;
}

void Mixer::mix(float* out, std::size_t frames) {
    if (!out || frames == 0) return;
    // Voices add into the buffer, so it has to start at zero; this is also the silence that a
    // muted mix returns.
    std::fill(out, out + frames * k_channels, 0.0f);

    std::lock_guard lock(mutex_);
    const bool audible = listener_enabled_ && master_volume_ > 0.0f;
    std::erase_if(voices_, [&](Voice& voice) {
        // A paused voice is kept with its position unchanged, so it resumes where it stopped.
        if (voice.paused) return false;
        return !render_voice(voice, out, frames, audible);
    });
    if (!audible) return;
    // Master volume is applied before the curve, so turning it down also takes a loud sum back out
    // of the bent range.
    for (std::size_t i = 0; i < frames * k_channels; ++i) out[i] = soft_clip(out[i] * master_volume_);
}

void Mixer::advance(std::size_t frames) {
    if (frames == 0) return;
    std::lock_guard lock(mutex_);
    // Nothing is summed: voices move on as if muted, so one-shots end on time.
    std::erase_if(voices_, [&](Voice& voice) {
        if (voice.paused) return false;
        return !render_voice(voice, nullptr, frames, false);
    });
}

}  // namespace engine::audio
