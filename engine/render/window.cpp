// SDL2 window and GL context set-up.
#include "engine/render/window.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include "engine/render/gl.h"

namespace engine::render {

// Runs in a fixed order: video subsystem, GL attributes, window, context, swap interval. Each of
// the first, third and fourth can fail, and then SDL's message is copied into `error` before the
// early return.
std::unique_ptr<Window> Window::create(const WindowOptions& options, std::string& error) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
#if HR_GLES
    // SDL reads the GL attributes when it creates the window and the context, so all of them must
    // be set before SDL_CreateWindow; setting them later would not change this window.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    // Held by the unique_ptr from the start, so a failed step below runs the destructor, which
    // frees whatever had been created by then.
    std::unique_ptr<Window> w(new Window());
    // Sizes are raised to at least 1, so a width of 0 or -5 asks for a 1-pixel-wide window.
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  std::max(options.width, 1), std::max(options.height, 1), flags);
    if (!w->window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    // Recorded here because toggle_fullscreen() works from this flag and does not ask SDL.
    w->fullscreen_ = options.fullscreen;
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
    // Adaptive vsync where offered, plain vsync otherwise; a driver that refuses both still runs.
    if (options.vsync && SDL_GL_SetSwapInterval(-1) != 0 && SDL_GL_SetSwapInterval(1) != 0)
        spdlog::warn("render: vsync not available: {}", SDL_GetError());
    // Set explicitly, since the swap interval a new context starts with depends on the platform.
    if (!options.vsync) SDL_GL_SetSwapInterval(0);
    spdlog::info("render: {}", w->gl_description());
    return w;
}

// The context goes before the window it was created for. Either may be null when create() gave up
// halfway.
Window::~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
}

glm::ivec2 Window::size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {w, h};
}

glm::ivec2 Window::drawable_size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

// Pixels per window point, from the widths alone: a 2560-pixel drawable on a 1280-point window
// gives 2.0. A zero width yields 1.0, which avoids the division.
float Window::pixel_scale() const {
    const glm::ivec2 s = size();
    return s.x > 0 ? static_cast<float>(drawable_size().x) / static_cast<float>(s.x) : 1.0f;
}

void Window::set_fullscreen(bool on) {
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        spdlog::warn("render: cannot switch fullscreen {}: {}", on ? "on" : "off", SDL_GetError());
        return;
    }
    // Reached only after SDL accepted the switch, so a refused one leaves the flag as it was and
    // the next toggle asks for the same mode again.
    fullscreen_ = on;
}

// The swap interval belongs to the current GL context, so this must be called on the thread where
// that context is current.
void Window::set_vsync(bool on) {
    if (on && SDL_GL_SetSwapInterval(-1) != 0 && SDL_GL_SetSwapInterval(1) != 0)
        spdlog::warn("render: vsync not available: {}", SDL_GetError());
    if (!on) SDL_GL_SetSwapInterval(0);
}

void Window::set_title(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void Window::swap() { SDL_GL_SwapWindow(window_); }

std::string Window::gl_description() const {
    auto str = [](GLenum e) {
        // glGetString returns null on error, and building a std::string from null is undefined,
        // hence the "?".
        const auto* s = reinterpret_cast<const char*>(glGetString(e));
        return std::string(s ? s : "?");
    };
    return str(GL_VERSION) + ", " + str(GL_RENDERER) + ", GLSL " + str(GL_SHADING_LANGUAGE_VERSION);
}

}  // namespace engine::render
