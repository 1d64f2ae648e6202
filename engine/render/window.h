// The game's window: SDL2 with an OpenGL 3.3 core (GLES 3.0 on phones) context, vsync, high-DPI.
#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

struct SDL_Window;

namespace engine::render {

struct WindowOptions {
    std::string title = "Hazard Run";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool hidden = false;  // for offscreen rendering in tests and benchmarks
};

class Window {
public:
    // nullptr with `error` saying what failed (no display, no GL 3.3) instead of crashing.
    static std::unique_ptr<Window> create(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* handle() const { return window_; }
    void* gl_context() const { return context_; }

    // In window points (what the OS and mouse events use).
    glm::ivec2 size() const;
    // In pixels (what GL renders into); larger than size() on high-DPI screens.
    glm::ivec2 drawable_size() const;
    float pixel_scale() const;

    bool fullscreen() const { return fullscreen_; }
    // Desktop-sized borderless fullscreen, so switching does not change the display mode.
    void set_fullscreen(bool on);
    void toggle_fullscreen() { set_fullscreen(!fullscreen_); }
    void set_title(const std::string& title);
    void set_vsync(bool on);

    // Shows the frame just drawn.
    void swap();
    // What the driver reports, for the log.
    std::string gl_description() const;

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool fullscreen_ = false;
};

}  // namespace engine::render
