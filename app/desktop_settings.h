// The settings a desktop player expects, as the window applies them: window size and full screen
// (remembered between runs), vsync, the graphics quality, the text size, and pausing a level when
// the window loses focus. The settings screen writes the stored keys; the window picks changes up.
#pragma once

#include <SDL2/SDL.h>

namespace engine {
class Engine;
namespace render {
class RenderSystem;
class Window;
struct WindowOptions;
}  // namespace render
}  // namespace engine

namespace app {

struct WindowOptions;

class DesktopSettings {
public:
    // The stored size and full screen, where the command line left the defaults.
    static void starting_window(engine::render::WindowOptions& window, const WindowOptions& given);

    DesktopSettings(engine::Engine& engine, engine::render::Window& window, engine::render::RenderSystem& render);
    // Applies what changed since the last look (twice a second).
    void frame(double unscaled_dt);
    // Remembers the window's size and full screen; a level pauses when the window loses focus.
    void window_event(const SDL_WindowEvent& event);
    void fullscreen_toggled();

private:
    void apply(bool force);

    engine::Engine& engine_;
    engine::render::Window& window_;
    engine::render::RenderSystem& render_;
    double since_look_ = 0.0;
    int vsync_ = -1, quality_ = -1, text_size_ = -1, fullscreen_ = -1;
};

}  // namespace app
