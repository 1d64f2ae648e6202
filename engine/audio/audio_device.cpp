// Where the mixer's output goes: a sound card through SDL, or a buffer when running headless.
#include "engine/audio/audio_device.h"

#include "engine/audio/dummy_audio_device.h"
#include "engine/audio/sdl_audio_device.h"

#include <spdlog/spdlog.h>

namespace engine::audio {

std::unique_ptr<AudioDevice> open_audio_device(Mixer& mixer, bool headless) {
    if (!headless) {
        if (auto device = SdlAudioDevice::open(mixer)) return device;
        spdlog::warn("audio: no sound device could be opened; playing silently");
    }
    return std::make_unique<DummyAudioDevice>(mixer);
}

}  // namespace engine::audio
