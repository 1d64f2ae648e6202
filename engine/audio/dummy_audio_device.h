// The headless audio device: the mix is pulled on demand into a buffer that tests can read, or,
// when nobody captures it, time only moves on.
#pragma once

#include "engine/audio/audio_device.h"

#include <cstdint>
#include <span>
#include <vector>

namespace engine::audio {

class DummyAudioDevice final : public AudioDevice {
public:
    explicit DummyAudioDevice(Mixer& mixer) : mixer_(mixer) {}

    bool is_headless() const override { return true; }
    std::string_view name() const override { return "dummy"; }

    // Mixes `frames` stereo frames; the block stays readable until the next pump.
    std::span<const float> pump(std::size_t frames);
    std::span<const float> last_block() const { return buffer_; }
    // Moves the mixer's voices on by `frames` without mixing: headless runs that capture no sound.
    void advance(std::size_t frames);
    std::uint64_t frames_pumped() const { return frames_pumped_; }

private:
    Mixer& mixer_;
    std::vector<float> buffer_;
    std::uint64_t frames_pumped_ = 0;
};

}  // namespace engine::audio
