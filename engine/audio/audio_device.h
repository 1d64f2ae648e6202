// Where the mixer's output goes: a sound card through SDL, or a buffer when running headless.
#pragma once

#include "engine/audio/mixer.h"

#include <memory>
#include <string_view>

namespace engine::audio {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Headless devices are pulled by the caller (pump); real ones pull from their own thread.
    virtual bool is_headless() const = 0;
    virtual std::string_view name() const = 0;
};

// Headless gets the dummy device; otherwise the SDL one, falling back to the dummy device
// (with a log line) when no sound card can be opened, so a machine without audio still plays.
std::unique_ptr<AudioDevice> open_audio_device(Mixer& mixer, bool headless);

}  // namespace engine::audio
