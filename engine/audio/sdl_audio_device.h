// The desktop audio device: SDL's audio thread pulls the mix through a callback.
#pragma once

#include "engine/audio/audio_device.h"

#include <SDL2/SDL_audio.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace engine::audio {

class SdlAudioDevice final : public AudioDevice {
public:
    // Null (and logged) when SDL's audio cannot start or no device opens. SDL converts to the
    // card's own format if it refuses float stereo at 48 kHz.
    static std::unique_ptr<SdlAudioDevice> open(Mixer& mixer);
    ~SdlAudioDevice() override;

    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    bool is_headless() const override { return false; }
    std::string_view name() const override { return "sdl"; }

    // Frames the audio thread has pulled so far.
    std::uint64_t frames_mixed() const { return frames_mixed_.load(std::memory_order_relaxed); }

private:
    explicit SdlAudioDevice(Mixer& mixer) : mixer_(mixer) {}
    static void callback(void* self, Uint8* stream, int length);

    Mixer& mixer_;
    SDL_AudioDeviceID device_ = 0;
    std::atomic<std::uint64_t> frames_mixed_{0};
};

}  // namespace engine::audio
