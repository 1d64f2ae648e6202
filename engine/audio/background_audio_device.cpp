// The desktop sound device opened on a thread of its own.
#include "engine/audio/background_audio_device.h"

namespace engine::audio {

BackgroundAudioDevice::BackgroundAudioDevice(Mixer& mixer) : mixer_(mixer) {
    opener_ = std::thread([this] {
        device_ = SdlAudioDevice::open(mixer_);  // logs why when it cannot
        state_.store(device_ ? State::open : State::failed, std::memory_order_release);
    });
}

BackgroundAudioDevice::~BackgroundAudioDevice() {
    if (opener_.joinable()) opener_.join();
    device_.reset();
}

BackgroundAudioDevice::State BackgroundAudioDevice::wait() {
    if (opener_.joinable()) opener_.join();
    return state();
}

}  // namespace engine::audio
