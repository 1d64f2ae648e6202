// A window with the procedural models turning, for looking at the renderer by eye.
//   render_demo                       interactive: F11 fullscreen, F12 screenshot, Esc quits
//   render_demo --frames N --shot F   renders N frames, saves the last one as F and exits
#include <chrono>
#include <cstdlib>
#include <string>

#include <SDL.h>
#include <imgui.h>
#include <spdlog/spdlog.h>

#include "engine/render/gl_renderer.h"
#include "engine/render/imgui_layer.h"
#include "engine/render/window.h"
#include "tests/render/demo_scene.h"

// Opens a window and draws an animated scene until the user quits or the asked number of frames is
// done. The window comes first, then the renderer at its drawable size, then the UI layer. Each
// turn of the loop takes events, fits the renderer to the window, renders the scene, lays the text
// over it, saves a picture if one is due and swaps.
int main(int argc, char** argv) {
    using namespace engine::render;
    // The frame counter goes up from 0 and so does not meet -1: without --frames the loop runs
    // until the user quits.
    int frames = -1;
    std::string shot = "render_demo.png";
    // Arguments are read as flag and value pairs, so a last flag without a value is ignored: with
    // --shot alone argc is 2, and 1 + 1 < 2 fails.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--frames") frames = std::atoi(argv[i + 1]);
        else if (arg == "--shot") shot = argv[i + 1];
    }
    std::string error;
    auto window = Window::create({}, error);
    if (!window) {
        spdlog::error("{}", error);
        return 1;
    }
    auto renderer = GlRenderer::create(window->drawable_size().x, window->drawable_size().y, error);
    // With no renderer the UI layer is not attempted, so error still holds the renderer's message
    // when it is logged.
    auto ui = renderer ? ImGuiLayer::create(*window, error) : nullptr;
    if (!renderer || !ui) {
        spdlog::error("{}", error);
        return 1;
    }
    const render_test::DemoMeshes meshes = render_test::upload_demo_meshes(*renderer);
    const auto start = std::chrono::steady_clock::now();
    bool running = true, screenshot = false;
    for (int frame = 0; running && frame != frames; ++frame) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            // An event the UI layer takes does not reach the quit and function key checks.
            if (ui->process_event(e)) continue;
            if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE)) running = false;
            if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11) window->toggle_fullscreen();
            if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F12) screenshot = true;
        }
        const glm::ivec2 px = window->drawable_size();
        renderer->resize(px.x, px.y);
        // Scripted runs step a fixed 1/60 s so the same frame count gives the same picture.
        const float t = frames > 0 ? float(frame) / 60.0f
                                   : std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
        renderer->render(render_test::demo_frame(meshes, t));

        const RenderStats& s = renderer->stats();
        ui->begin_frame();
        ImGui::PushFont(ui->font(18, true));
        const std::string text = fmt::format("{} draws  {} triangles  {} instances  cpu {:.2f} ms  gpu {:.2f} ms",
                                             s.draw_calls, s.triangles, s.instances, s.cpu_ms, s.gpu_ms);
        // The dark copy goes down first, one pixel right and below, so the white text stays
        // readable on a bright scene.
        ImGui::GetForegroundDrawList()->AddText(ImVec2(12, 10), IM_COL32(0, 0, 0, 160), text.c_str());
        ImGui::GetForegroundDrawList()->AddText(ImVec2(11, 9), IM_COL32_WHITE, text.c_str());
        ImGui::PopFont();
        ImGui::PushFont(ui->font(44, true));
        ImGui::GetForegroundDrawList()->AddText(ImVec2(11, 34), IM_COL32(255, 200, 40, 255), "Hazard Run");
        ImGui::PopFont();
        ui->end_frame();
        // With --frames 3 the last turn has frame 2, and 2 + 1 equals 3. F12 writes to the same
        // path each time, so a later shot replaces an earlier one.
        if (screenshot || frame + 1 == frames) {
            renderer->save_png(shot);
            screenshot = false;
        }
        window->swap();
    }
    return 0;
}
