// The desktop audio device: SDL's audio thread pulls the mix through a callback.
#include "engine/audio/sdl_audio_device.h"

#include <SDL2/SDL.h>
#include <spdlog/spdlog.h>

namespace engine::audio {

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::open(Mixer& mixer) {
    // SDL counts subsystem starts, so this pairs with the quit in the destructor even when the
    // app has started audio itself.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        spdlog::warn("audio: SDL audio could not start: {}", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice(mixer));

    SDL_AudioSpec want{};
    want.freq = k_mix_rate;
    want.format = AUDIO_F32SYS;
    want.channels = Mixer::k_channels;
    want.samples = 1024;  // about 21 ms: short enough for a hit to land with its sound
    want.callback = &SdlAudioDevice::callback;
    want.userdata = device.get();
    SDL_AudioSpec got{};
    device->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (device->device_ == 0) {
        spdlog::warn("audio: SDL could not open a sound device: {}", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    spdlog::info("audio: playing through SDL driver \"{}\" ({} Hz, {} frames a block)",
                 SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?", got.freq,
                 got.samples);
    SDL_PauseAudioDevice(device->device_, 0);
    return device;
}

SdlAudioDevice::~SdlAudioDevice() {
    if (device_ == 0) return;
    // Closing waits for a callback in flight, so the mixer is not touched after this.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::callback(void* self, Uint8* stream, int length) {
    auto* device = static_cast<SdlAudioDevice*>(self);
    const auto frames = static_cast<std::size_t>(length) / (sizeof(float) * Mixer::k_channels);
    device->mixer_.mix(reinterpret_cast<float*>(stream), frames);
    device->frames_mixed_.fetch_add(frames, std::memory_order_relaxed);
}

}  // namespace engine::audio
