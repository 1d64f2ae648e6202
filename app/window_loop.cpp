#include "app/window_loop.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <SDL2/SDL.h>
#include <spdlog/spdlog.h>

#include "app/game_app.h"
#include "engine/device/device_services.h"
#include "engine/input/input_system.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/imgui_layer.h"
#include "engine/render/render_system.h"
#include "engine/render/window.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int run_windowed(GameApp& game, const WindowOptions& options) {
    namespace render = engine::render;
    engine::Engine& engine = game.engine();

    render::WindowOptions wo;
    wo.width = std::clamp(options.width, 320, 16384);
    wo.height = std::clamp(options.height, 240, 16384);
    wo.fullscreen = options.fullscreen;
    std::string error;
    auto window = render::Window::create(wo, error);
    if (!window) {
        spdlog::error("no window: {}", error);
        return 1;
    }
    spdlog::info("window: {}", window->gl_description());
    glm::ivec2 pixels = window->drawable_size();
    auto renderer = render::GlRenderer::create(pixels.x, pixels.y, error);
    if (!renderer) {
        spdlog::error("no renderer: {}", error);
        return 1;
    }
    auto imgui = render::ImGuiLayer::create(*window, error);
    if (!imgui) spdlog::warn("no UI layer ({}); drawing the scene only", error);

    render::RenderSystem render_system(*renderer, imgui.get());
    engine.add_subsystem(render_system);

    // Devices come from the app (its engine service); without one the window still pumps them here.
    std::unique_ptr<engine::input::InputSystem> local_input;
    engine::input::InputSystem* input = engine.service<engine::input::InputSystem>();
    if (!input) {
        local_input = std::make_unique<engine::input::InputSystem>();
        input = local_input.get();
        input->open_devices();
    }

    auto apply_size = [&] {
        pixels = window->drawable_size();
        const glm::ivec2 points = window->size();
        render_system.resize(pixels.x, pixels.y);
        render_system.set_ui_size({static_cast<float>(points.x), static_cast<float>(points.y)});
        input->set_window_size(points.x, points.y);
        if (auto* ui = engine.service<engine::ui::UiSystem>())
            ui->set_screen_size({static_cast<float>(points.x), static_cast<float>(points.y)});
        if (imgui) imgui->set_display_size({static_cast<float>(points.x), static_cast<float>(points.y)});
    };
    apply_size();

    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    bool running = true, shot_taken = options.screenshot.empty();
    int status = 0;
    std::vector<int> draw_calls;
    std::vector<std::int64_t> triangles;  // main pass and shadows
    while (running) {
        input->begin_frame();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (imgui) imgui->process_event(event);
            switch (event.type) {
            case SDL_QUIT: running = false; break;
            case SDL_KEYDOWN:
                if (event.key.repeat == 0 && event.key.keysym.sym == SDLK_F11) window->toggle_fullscreen();
                if (event.key.repeat == 0 && event.key.keysym.sym == SDLK_F3) render_system.toggle_overlay();
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED)
                    apply_size();
                break;
            default: break;
            }
            input->handle_event(event);
        }
        input->end_frame();

        const Clock::time_point now = Clock::now();
        const double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        engine.run_frame(dt);
        game.stats().add(std::chrono::duration<double>(Clock::now() - now).count());
        if (render_system.frames_rendered() > 0) {
            draw_calls.push_back(render_system.last_stats().draw_calls);
            triangles.push_back(render_system.last_stats().triangles + render_system.last_stats().shadow_triangles);
        }
        if (auto* device = engine.service<engine::device::DeviceServices>(); device && device->quit_requested())
            running = false;

        const double elapsed = seconds_since(start);
        if (!shot_taken && elapsed >= options.screenshot_at && render_system.frames_rendered() > 0) {
            shot_taken = true;
            if (renderer->save_png(options.screenshot)) {
                spdlog::info("screenshot written to {}", options.screenshot);
            } else {
                status = 1;
            }
            if (options.quit_after < 0) running = false;
        }
        if (options.quit_after >= 0 && elapsed >= options.quit_after) running = false;
        window->swap();
    }
    engine.remove_subsystem(render_system);
    if (options.print_stats && !draw_calls.empty()) {
        auto median_max = [](auto v) {
            std::sort(v.begin(), v.end());
            return std::make_pair(v[v.size() / 2], v.back());
        };
        const auto [calls_median, calls_max] = median_max(draw_calls);
        const auto [tris_median, tris_max] = median_max(triangles);
        std::printf("render: %zu frames, draw calls median %d max %d, triangles median %lld max %lld\n",
                    draw_calls.size(), calls_median, calls_max, static_cast<long long>(tris_median),
                    static_cast<long long>(tris_max));
    }
    return status;
}

}  // namespace app
