// The desktop sound device opened on a thread of its own, so the game's window does not wait for
// SDL's probe of the sound drivers and the card (a tenth of a second and more, longer where no
// sound server answers). Sounds started before the card is open are heard once it is.
#pragma once

#include "engine/audio/audio_device.h"
#include "engine/audio/sdl_audio_device.h"

#include <atomic>
#include <memory>

struct SDL_Thread;

namespace engine::audio {

class BackgroundAudioDevice final : public AudioDevice {
public:
    enum class State { opening, open, failed };

    // Starts opening at once; SDL's video and input should be up already (SDL's start-up of a
    // subsystem is not meant to run on two threads at a time).
    explicit BackgroundAudioDevice(Mixer& mixer);
    // Waits for an opening still under way, then closes the card.
    ~BackgroundAudioDevice() override;
    BackgroundAudioDevice(const BackgroundAudioDevice&) = delete;
    BackgroundAudioDevice& operator=(const BackgroundAudioDevice&) = delete;

    bool is_headless() const override { return false; }
    std::string_view name() const override { return "sdl"; }

    State state() const { return state_.load(std::memory_order_acquire); }
    // Blocks until the opening has ended, either way.
    State wait();
    // The open card; null while opening or when it could not be opened.
    const SdlAudioDevice* device() const { return state() == State::open ? device_.get() : nullptr; }

private:
    static int open_card(void* self);
    void join();

    Mixer& mixer_;
    std::unique_ptr<SdlAudioDevice> device_;  // written by the opener before state_ leaves `opening`
    std::atomic<State> state_{State::opening};
    // An SDL thread, not a std::thread: SDL frees what it keeps per thread (its error text) only
    // for threads of its own.
    SDL_Thread* opener_ = nullptr;
};

}  // namespace engine::audio
