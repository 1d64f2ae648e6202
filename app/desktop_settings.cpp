// Window, vsync, quality and text size from the stored keys of the settings screen.
#include "app/desktop_settings.h"

#include <spdlog/spdlog.h>

#include "app/window_options.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/render/render_system.h"
#include "engine/render/window.h"
#include "engine/ui/ui_system.h"
#include "game/frontend/KeyRebinding.h"
#include "game/play/GameController.h"
#include "game/state/prefs.h"

namespace app {

namespace {
// Keeps the window, the renderer and the UI text in step with the stored settings by polling them.
// starting_window fills in the options before a window exists; the constructor then takes over the
// finished window and applies the settings once. After that, frame re-reads the keys at intervals
// and passes on values that differ from the ones last seen. In the other direction, window_event
// and fullscreen_toggled write what happened to the window back to the store.
constexpr double k_look_every_s = 0.5;
constexpr float k_fast_draw_distance = 220.0f;  // metres; the fog closes in before it
constexpr float k_large_text = 1.2f;
}  // namespace

void DesktopSettings::starting_window(engine::render::WindowOptions& window, const WindowOptions& given) {
    const WindowOptions defaults;
    // A size equal to the defaults counts as not given, even if it was typed on the command line.
    if (given.width == defaults.width && given.height == defaults.height) {
        const int w = game::read(game::keys::WindowWidth), h = game::read(game::keys::WindowHeight);
        // Both sides must be in range or neither is used: a stored 1920 x 200 leaves the window's
        // size as it came in.
        if (w >= 320 && h >= 240 && w <= 16384 && h <= 16384) window.width = w, window.height = h;
    }
    if (!given.fullscreen && game::read(game::keys::FullScreen) == 1) window.fullscreen = true;
    window.vsync = game::read(game::keys::VSync) != 0;
}

DesktopSettings::DesktopSettings(engine::Engine& engine, engine::render::Window& window,
                                 engine::render::RenderSystem& render)
    : engine_(engine), window_(window), render_(render) {
    vsync_ = game::read(game::keys::VSync) != 0;  // the window was made with it
    fullscreen_ = window.fullscreen();
    game::apply_stored_bindings(engine);
    apply(true);
}

void DesktopSettings::frame(double unscaled_dt) {
    since_look_ += unscaled_dt;
    if (since_look_ < k_look_every_s) return;
    // Starting again from zero drops the overshoot, so looks are at least half a second apart.
    since_look_ = 0.0;
    apply(false);
}

// Forcing affects quality and text size; vsync and full screen go by comparison with the last seen
// value either way.
void DesktopSettings::apply(bool force) {
    const int vsync = game::read(game::keys::VSync) != 0;
    if (vsync != vsync_) window_.set_vsync(vsync);
    vsync_ = vsync;

    const int fullscreen = game::read(game::keys::FullScreen) == 1;
    // The second test skips the call when the window is already in the wanted mode.
    if (fullscreen != fullscreen_ && fullscreen != static_cast<int>(window_.fullscreen())) window_.set_fullscreen(fullscreen);
    fullscreen_ = fullscreen;

    // Any stored value other than 0 means the full quality.
    const int quality = game::read(game::keys::GraphicsQuality) == 0 ? 0 : 1;
    if (force || quality != quality_) {
        engine::render::RenderSystem::Quality q;
        q.shadows = quality == 1;
        q.draw_distance = quality == 1 ? 0.0f : k_fast_draw_distance;
        render_.set_quality(q);
    }
    quality_ = quality;

    const int text = game::read(game::keys::TextSize) == 1 ? 1 : 0;
    if (force || text != text_size_)
        if (auto* ui = engine_.service<engine::ui::UiSystem>()) ui->set_text_scale(text == 1 ? k_large_text : 1.0f);
    text_size_ = text;
}

void DesktopSettings::fullscreen_toggled() {
    // The cached value and the key change together, so the next look finds no difference and
    // leaves the toggle alone.
    fullscreen_ = window_.fullscreen();
    game::write(game::keys::FullScreen, fullscreen_);
}

void DesktopSettings::window_event(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_RESIZED:
        // Sizes reported in full screen are not stored, which keeps the windowed size for the next
        // start.
        if (!window_.fullscreen()) {
            game::write(game::keys::WindowWidth, event.data1);
            game::write(game::keys::WindowHeight, event.data2);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (game::read(game::keys::PauseOnFocusLoss) == 0) break;
        // Only a level in play pauses: its HUD shows while the player drives.
        if (auto* gc = engine_.find_component<game::GameController>();
            gc && gc->gamePlayUI && gc->gamePlayUI->active_in_hierarchy()) {
            spdlog::info("window: focus lost, the level pauses");
            gc->PuseMethod();
        }
        break;
    default: break;
    }
}

}  // namespace app
