// The desktop sound device opened on a thread of its own.
#include "engine/audio/background_audio_device.h"

#include <SDL.h>

namespace engine::audio {

int BackgroundAudioDevice::open_card(void* self) {
    auto* d = static_cast<BackgroundAudioDevice*>(self);
    d->device_ = SdlAudioDevice::open(d->mixer_);  // logs why when it cannot
    d->state_.store(d->device_ ? State::open : State::failed, std::memory_order_release);
    return 0;
}

BackgroundAudioDevice::BackgroundAudioDevice(Mixer& mixer) : mixer_(mixer) {
    opener_ = SDL_CreateThread(&BackgroundAudioDevice::open_card, "hr-sound-open", this);
    if (!opener_) open_card(this);  // no thread to be had: open here, as before
}

BackgroundAudioDevice::~BackgroundAudioDevice() {
    join();
    device_.reset();
}

void BackgroundAudioDevice::join() {
    if (!opener_) return;
    SDL_WaitThread(opener_, nullptr);
    opener_ = nullptr;
}

BackgroundAudioDevice::State BackgroundAudioDevice::wait() {
    join();
    return state();
}

}  // namespace engine::audio
