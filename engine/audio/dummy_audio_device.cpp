// The headless audio device: the mix is pulled on demand into a buffer that tests can read.
#include "engine/audio/dummy_audio_device.h"

namespace engine::audio {

std::span<const float> DummyAudioDevice::pump(std::size_t frames) {
    buffer_.resize(frames * Mixer::k_channels);
    mixer_.mix(buffer_.data(), frames);
    frames_pumped_ += frames;
    return buffer_;
}

void DummyAudioDevice::advance(std::size_t frames) {
    mixer_.advance(frames);
    frames_pumped_ += frames;
}

}  // namespace engine::audio
