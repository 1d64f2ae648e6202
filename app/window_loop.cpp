// The window's frame loop: SDL events, the engine frame, the screenshot and stats; full-screen ads
// of the stand-in networks hold the game here, as a phone holds an app behind an ad.
#include "app/window_loop.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>
#include <imgui.h>
#include <spdlog/spdlog.h>

#include "app/frame_pacer.h"
#include "app/game_app.h"
#include "app/desktop_settings.h"
#include "app/services_cli.h"
#include "engine/device/device_services.h"
#include "engine/input/input_system.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/imgui_layer.h"
#include "engine/render/render_system.h"
#include "engine/render/window.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "engine/audio/mixer.h"
#include "packages/service_support/ad_stage.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// What an SDL event means to an ad on the stage: a tap or click where it landed, the key or pad
// button that presses the ad's control, the one that closes it.
pkg::service_support::AdInput ad_input(const SDL_Event& event, glm::vec2 window_points) {
    pkg::service_support::AdInput in;
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
            in.pointer_pressed = true;
            in.pointer = {static_cast<float>(event.button.x), static_cast<float>(event.button.y)};
        }
        break;
    case SDL_FINGERDOWN:
        in.pointer_pressed = true;
        in.pointer = {event.tfinger.x * window_points.x, event.tfinger.y * window_points.y};
        break;
    case SDL_KEYDOWN:
        if (event.key.repeat) break;
        switch (event.key.keysym.scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
        case SDL_SCANCODE_SPACE: in.confirm = true; break;
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_AC_BACK: in.back = true; break;
        default: break;
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
        if (event.cbutton.button == SDL_CONTROLLER_BUTTON_A) in.confirm = true;
        if (event.cbutton.button == SDL_CONTROLLER_BUTTON_B || event.cbutton.button == SDL_CONTROLLER_BUTTON_START)
            in.back = true;
        break;
    default: break;
    }
    return in;
}

// Releases still reach the game while an ad holds it, so no key or button stays held down after.
bool is_release(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYUP:
    case SDL_MOUSEBUTTONUP:
    case SDL_FINGERUP:
    case SDL_CONTROLLERBUTTONUP: return true;
    default: return false;
    }
}

// Render counts of the newest frames, for --stats: a fixed ring (the median is of the last
// k_frames frames) with the frame count and maxima of the whole run, so a long session costs
// the same memory as a short one.
class RenderCounts {
public:
    static constexpr std::size_t k_frames = 4096;

    void add(int draw_calls, std::int64_t triangles) {
        ring_[count_ % k_frames] = {draw_calls, triangles};
        ++count_;
        max_calls_ = std::max(max_calls_, draw_calls);
        max_triangles_ = std::max(max_triangles_, triangles);
    }
    std::uint64_t count() const { return count_; }
    int median_calls() const { return median(&Sample::draw_calls); }
    std::int64_t median_triangles() const { return median(&Sample::triangles); }
    int max_calls() const { return max_calls_; }
    std::int64_t max_triangles() const { return max_triangles_; }

private:
    struct Sample {
        int draw_calls = 0;
        std::int64_t triangles = 0;  // main pass and shadows
    };
    template <typename T>
    T median(T Sample::*field) const {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count_, k_frames));
        if (n == 0) return T{};
        std::vector<T> v;
        v.reserve(n);
        for (std::size_t i = 0; i < n; ++i) v.push_back(ring_[i].*field);
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n / 2), v.end());
        return v[n / 2];
    }
    std::array<Sample, k_frames> ring_{};
    std::uint64_t count_ = 0;
    int max_calls_ = 0;
    std::int64_t max_triangles_ = 0;
};

// How evenly frames come in the first second after the first one, while what was put off until
// after it (the sound card, the first sounds) gets going: logged once, for first_frame_bench.
class FirstSecond {
public:
    void start(Clock::time_point shown) { last_ = start_ = shown; }
    void frame_shown(Clock::time_point now) {
        if (done_) return;
        longest_ = std::max(longest_, now - last_);
        last_ = now;
        ++frames_;
        if (now - start_ < std::chrono::seconds(1)) return;
        done_ = true;
        spdlog::info("window: first second after the first frame: {} frames, longest frame {:.1f} ms", frames_,
                     std::chrono::duration<double, std::milli>(longest_).count());
    }

private:
    Clock::time_point start_, last_;
    Clock::duration longest_{};
    int frames_ = 0;
    bool done_ = false;
};

}  // namespace

int run_windowed(GameApp& game, const WindowOptions& options) {
    namespace render = engine::render;
    engine::Engine& engine = game.engine();

    render::WindowOptions wo;
    wo.width = std::clamp(options.width, 320, 16384);
    wo.height = std::clamp(options.height, 240, 16384);
    wo.fullscreen = options.fullscreen;
    DesktopSettings::starting_window(wo, options);
    // The UI's font atlas is rasterised while the window and its GL context come up.
    std::future<render::FontSet> fonts = std::async(std::launch::async, render::FontSet::build);
    std::string error;
    auto window = render::Window::create(wo, error);
    if (!window) {
        spdlog::error("no window: {}", error);
        return 1;
    }
    spdlog::info("window: {}", window->gl_description());
    startup_mark("window and GL context");
    glm::ivec2 pixels = window->drawable_size();
    auto renderer = render::GlRenderer::create(pixels.x, pixels.y, error);
    if (!renderer) {
        spdlog::error("no renderer: {}", error);
        return 1;
    }
    startup_mark("renderer's shaders and buffers");
    auto imgui = render::ImGuiLayer::create(*window, error, fonts.get());
    if (!imgui) spdlog::warn("no UI layer ({}); drawing the scene only", error);
    startup_mark("UI layer and font atlas");

    render::RenderSystem render_system(*renderer, imgui.get());
    engine.add_subsystem(render_system);
    DesktopSettings settings(engine, *window, render_system);

    // Devices come from the app (its engine service); without one the window still pumps them here.
    std::unique_ptr<engine::input::InputSystem> local_input;
    engine::input::InputSystem* input = engine.service<engine::input::InputSystem>();
    if (!input) {
        local_input = std::make_unique<engine::input::InputSystem>();
        input = local_input.get();
        input->open_devices();
    }

    // The ad overlay of the stand-in networks, when the app set one up (with the services, or alone).
    ServiceHost* outside = engine.service<ServiceHost>();
    pkg::service_support::AdStage* ads = outside ? &outside->stage() : engine.service<pkg::service_support::AdStage>();
    engine::audio::Mixer* mixer = engine.service<engine::audio::Mixer>();
    bool muted_for_ad = false;
    float volume_before_ad = 1.0f;

    auto apply_size = [&] {
        pixels = window->drawable_size();
        const glm::ivec2 points = window->size();
        if (ads) ads->set_screen_size({static_cast<float>(points.x), static_cast<float>(points.y)});
        render_system.resize(pixels.x, pixels.y);
        render_system.set_ui_size({static_cast<float>(points.x), static_cast<float>(points.y)});
        input->set_window_size(points.x, points.y);
        if (auto* ui = engine.service<engine::ui::UiSystem>())
            ui->set_screen_size({static_cast<float>(points.x), static_cast<float>(points.y)});
        if (imgui) imgui->set_display_size({static_cast<float>(points.x), static_cast<float>(points.y)});
    };
    apply_size();
    if (!options.first_scene.empty() && !game.start_scene(options.first_scene)) {
        engine.remove_subsystem(render_system);  // it goes with this function
        return 2;
    }

    // The display's refresh rate (60 when it does not say) caps the loop where vsync does not.
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window->handle());
    const double refresh_hz = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0.0;
    FramePacer pacer(refresh_hz, SDL_GL_GetSwapInterval() != 0);

    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    bool running = true, shot_taken = options.screenshot.empty(), first_frame_logged = false;
    int status = 0;
    auto render_counts = std::make_unique<RenderCounts>();
    FirstSecond first_second;
    while (running) {
        input->begin_frame();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (imgui) imgui->process_event(event);
            // A full-screen ad takes all input; otherwise it takes only a tap on a banner.
            if (ads) {
                const glm::ivec2 points = window->size();
                const pkg::service_support::AdInput tap = ad_input(event, {static_cast<float>(points.x), static_cast<float>(points.y)});
                if (ads->holds_game()) {
                    ads->handle_input(tap);
                    if (event.type != SDL_QUIT && event.type != SDL_WINDOWEVENT && !is_release(event)) continue;
                } else if (tap.pointer_pressed && ads->handle_input(tap)) {
                    continue;
                }
            }
            switch (event.type) {
            case SDL_QUIT: running = false; break;
            case SDL_KEYDOWN:
                if (event.key.repeat == 0 && event.key.keysym.sym == SDLK_F11) {
                    window->toggle_fullscreen();
                    settings.fullscreen_toggled();
                }
                if (event.key.repeat == 0 && event.key.keysym.sym == SDLK_F3) render_system.toggle_overlay();
                break;
            case SDL_WINDOWEVENT:
                settings.window_event(event.window);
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
        const bool held = ads && ads->holds_game();
        settings.frame(dt);
        if (outside)
            outside->before_frame(dt);
        else if (ads)
            ads->frame(dt);
        // Behind a full-screen ad no game frame runs and the sound is off; the game's own volume
        // comes back when the ad has gone.
        if (held && !muted_for_ad && mixer) {
            volume_before_ad = mixer->master_volume();
            mixer->set_master_volume(0.0f);
            muted_for_ad = true;
        } else if (!held && muted_for_ad) {
            if (mixer) mixer->set_master_volume(volume_before_ad);
            muted_for_ad = false;
        }
        if (!held) {
            engine.run_frame(dt);
            game.stats().add(std::chrono::duration<double>(Clock::now() - now).count());
        }
        if (ads && imgui && (held || ads->visible_banner_count() > 0)) {
            imgui->begin_frame(static_cast<float>(dt));
            ads->draw(ImGui::GetForegroundDrawList(), imgui->font(28));
            imgui->end_frame();
        }
        if (render_system.frames_rendered() > 0) {
            render_counts->add(render_system.last_stats().draw_calls,
                               render_system.last_stats().triangles + render_system.last_stats().shadow_triangles);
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
        // A frame held by an ad that ended during it drew nothing: nothing to show.
        if (!held || ads->holds_game()) window->swap();
        if (first_frame_logged) first_second.frame_shown(Clock::now());
        if (!first_frame_logged && render_system.frames_rendered() > 0) {
            // On the monotonic clock, so that first_frame_bench can time it from the launch.
            first_frame_logged = true;
            startup_mark("first frame on screen");
            first_second.start(Clock::now());
            spdlog::info("window: first frame on screen at {:.4f} s (monotonic), {:.0f} ms into the frame loop",
                         std::chrono::duration<double>(Clock::now().time_since_epoch()).count(),
                         seconds_since(start) * 1000.0);
        }
        // Only once something is on screen (the game's first frame, or an ad that holds it): SDL's
        // sound start-up would hold the window back, and is not meant to run beside its video
        // start-up. Once opened, this is a no-op.
        game.start_sound_device();
        std::this_thread::sleep_until(pacer.frame_done(Clock::now()));
    }
    if (muted_for_ad && mixer) mixer->set_master_volume(volume_before_ad);
    engine.remove_subsystem(render_system);
    if (options.print_stats && render_counts->count() > 0) {
        std::printf("render: %llu frames, draw calls median %d max %d, triangles median %lld max %lld\n",
                    static_cast<unsigned long long>(render_counts->count()), render_counts->median_calls(),
                    render_counts->max_calls(), static_cast<long long>(render_counts->median_triangles()),
                    static_cast<long long>(render_counts->max_triangles()));
    }
    return status;
}

}  // namespace app
