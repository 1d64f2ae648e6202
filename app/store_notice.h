// Tells the player, once each time saving starts to fail, that progress is not reaching the disk,
// and keeps trying to save until it does.
#pragma once

#include <string>

#include "engine/core/refs.h"
#include "engine/core/subsystem.h"

namespace engine {
class Engine;
class SettingsStore;
}  // namespace engine

namespace app {

// Polls the store's notice when it is made, after each scene load and every few seconds. A notice
// is logged ("store: ..."), put in the "store" journal (so scenarios can count it) and, with a
// window, shown as a toast at the top of the screen that takes no presses and goes after a while.
// While saving fails, each poll tries to save again. Removes itself from the engine when destroyed.
class StoreNotice : public engine::Subsystem {
public:
    static constexpr double k_poll_seconds = 3.0;   // unscaled: a paused game still polls
    static constexpr double k_toast_seconds = 6.0;

    StoreNotice(engine::Engine& engine, engine::SettingsStore& store);
    ~StoreNotice() override;
    StoreNotice(const StoreNotice&) = delete;
    StoreNotice& operator=(const StoreNotice&) = delete;

    void frame_end(engine::Engine& e) override;
    void scene_loaded(engine::Engine& e) override;

    // The text on screen now; empty when no toast shows (always, headless).
    std::string toast_text() const;

private:
    void poll();
    void show(const std::string& text);

    engine::Engine& engine_;
    engine::SettingsStore& store_;
    double next_poll_ = 0.0;
    double hide_at_ = -1.0;
    engine::ObjectRef toast_;
};

// Gives `engine` a StoreNotice for `store` that lives until the engine shuts down (held by a
// hidden object kept across loads); a second call does nothing.
void install_store_notice(engine::Engine& engine, engine::SettingsStore& store);

}  // namespace app
