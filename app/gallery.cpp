// The level gallery: each level from a fresh load, the autopilot driving, photographed offscreen.
#include "app/gallery.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <SDL2/SDL.h>
#include <spdlog/spdlog.h>

#include "app/driving_hooks.h"
#include "app/game_app.h"
#include "engine/core/engine.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/png_writer.h"
#include "engine/render/render_system.h"
#include "engine/render/render_target.h"
#include "engine/render/window.h"
#include "game/state/prefs.h"

namespace app {

namespace {

constexpr int k_level_count = 30;
constexpr int k_sheet_scale = 4;  // a shot is this many times a sheet cell on each side
constexpr int k_levels_per_row = 3;
constexpr int k_gap = 6;  // pixels between levels on the sheet
constexpr int k_jpeg_quality = 82;
// In game seconds, counted from the end of the load; a level that has not reached its last moment
// by then is given up.
constexpr double k_max_level_seconds = 90.0;

struct Moment {
    const char* name;
    double at;  // game seconds after the load; < 0: after the HUD is up
};
// The start (the intro or the count-down), then three shots of the autopilot on its way: the
// shortest courses take about 15 s to drive, so the last one still shows the road, not the finish.
constexpr Moment k_moments[] = {{"start", 2.0}, {"drive3s", -3.0}, {"drive8s", -8.0}, {"drive13s", -13.0}};
// Sizes the sheet's blocks, the page's columns and the loop over moments, so a new table entry is
// picked up by itself. Only the sentence at the top of the page spells the times out by hand.
// Entries must stand in the order they come due, since the loop waits for one at a time.
constexpr int k_moment_count = static_cast<int>(std::size(k_moments));

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

// Box filter: every `k` x `k` block of pixels becomes one.
Image shrink(const Image& in, int k) {
    Image out;
    out.width = in.width / k;
    out.height = in.height / k;
    // Fills everything with 255 so that alpha is already opaque; the loops below write only the
    // three colour channels.
    out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 255);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 3; ++c) {
                // With k = 4 the sum covers 16 pixels and is at most 4080; the division rounds
                // down. Columns and rows left over when the size is not a multiple of k are
                // ignored.
                int sum = 0;
                for (int dy = 0; dy < k; ++dy)
                    for (int dx = 0; dx < k; ++dx)
                        sum += in.rgba[(static_cast<std::size_t>(y * k + dy) * in.width + (x * k + dx)) * 4 + c];
                out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4 + c] = static_cast<std::uint8_t>(sum / (k * k));
            }
    return out;
}

// Rows below the bottom of dst are dropped, but columns are not clipped: the caller must keep x0 +
// src.width within dst.width, or a row runs into the next one.
void blit(Image& dst, const Image& src, int x0, int y0) {
    for (int y = 0; y < src.height && y0 + y < dst.height; ++y)
        std::copy_n(&src.rgba[static_cast<std::size_t>(y) * src.width * 4], static_cast<std::size_t>(src.width) * 4,
                    &dst.rgba[(static_cast<std::size_t>(y0 + y) * dst.width + x0) * 4]);
}

// An empty path is never up, so without a configured ready object the moments counted from the HUD
// do not come due.
bool is_up(engine::Engine& e, const std::string& path) {
    if (path.empty()) return false;
    engine::Object* o = e.find_by_path(path);
    return o && o->active_in_hierarchy();
}

// Works in one pass over the input, so the & of an entity just written is not escaped again.
std::string html_escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

struct LevelRecord {
    int number = 0;
    std::string theme, course;
    int max_draw_calls = 0;
    long long max_triangles = 0;  // main pass and shadows
    bool shot[k_moment_count] = {};
};

}  // namespace

int run_gallery(const std::filesystem::path& dir, GameApp& game, const GalleryOptions& options) {
    namespace render = engine::render;
    engine::Engine& e = game.engine();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        spdlog::error("gallery: cannot create {}: {}", dir.string(), ec.message());
        return 1;
    }
    // Without a display SDL can still make a GL context of its own (EGL, no window system).
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");

    // Rounds down to a multiple of the sheet scale, so 642 becomes 640 and shrink() leaves no
    // pixels out. The clamp limits are multiples of 4 themselves and keep that true.
    const int width = std::clamp(options.width / k_sheet_scale * k_sheet_scale, 64, 4096);
    const int height = std::clamp(options.height / k_sheet_scale * k_sheet_scale, 36, 4096);
    std::string error;
    auto window = render::Window::create({"Hazard Run gallery", width, height, false, false, true}, error);
    if (!window) {
        spdlog::error("gallery: no GL context ({}); run it under xvfb-run", error);
        return 1;
    }
    auto renderer = render::GlRenderer::create(width, height, error);
    // The target is tried only when there is a renderer, so `error` still holds the first failure
    // when it is logged.
    auto target = renderer ? render::RenderTarget::create(width, height, error) : nullptr;
    if (!renderer || !target) {
        spdlog::error("gallery: no renderer: {}", error);
        return 1;
    }
    renderer->set_target(target.get());
    render::RenderSystem render_system(*renderer, nullptr);
    render_system.resize(width, height);
    // Only for scene changes (the meshes of the old scene go): headless frames draw nothing.
    e.add_subsystem(render_system);

    std::string ready_object;
    if (game.config().contains("autopilot") && game.config()["autopilot"].is_object() &&
        game.config()["autopilot"].value("ready_object", "").size())
        ready_object = game.config()["autopilot"]["ready_object"].get<std::string>();

    std::vector<int> levels = options.levels;
    if (levels.empty())
        for (int n = 1; n <= k_level_count; ++n) levels.push_back(n);

    const int cell_w = width / k_sheet_scale, cell_h = height / k_sheet_scale;
    // At the default 640 x 360 a cell is 160 x 90 and a block of four moments is 4 * 160 + 6 = 646
    // wide. Three blocks make the sheet 1938 wide, and 30 levels in 10 rows of 96 make it 960
    // high.
    const int block_w = cell_w * k_moment_count + k_gap;
    const int rows = (static_cast<int>(levels.size()) + k_levels_per_row - 1) / k_levels_per_row;
    Image sheet;
    sheet.width = block_w * k_levels_per_row;
    sheet.height = (cell_h + k_gap) * rows;
    // Grey 24 is 0x18, the page's background #181818, so gaps and cells without a shot blend in.
    // The fill also sets alpha to 24, which the next loop raises to 255.
    sheet.rgba.assign(static_cast<std::size_t>(sheet.width) * sheet.height * 4, 24);
    for (std::size_t i = 3; i < sheet.rgba.size(); i += 4) sheet.rgba[i] = 255;

    std::vector<LevelRecord> records;
    // A problem with one level sets this to 1 and the run goes on, so the other levels still get
    // their shots and the caller still learns of the failure.
    int status = 0;
    for (std::size_t li = 0; li < levels.size(); ++li) {
        const int number = levels[li];
        if (number < 1 || number > k_level_count) {
            spdlog::error("gallery: no level {} (levels are 1 to {})", number, k_level_count);
            status = 1;
            continue;
        }
        LevelRecord rec;
        rec.number = number;
        char file[32];
        // Files and the CurrentLevel preference count from 0: level 1 reads level00 and stores 0.
        // A failed read only leaves theme and course empty and does not fail the run.
        std::snprintf(file, sizeof file, "prefabs/levels/level%02d", number - 1);
        try {
            const auto doc = game.loader().read(file);
            rec.theme = doc->value("_theme", "");
            rec.course = doc->value("_course", "");
        } catch (const std::exception& ex) {
            spdlog::warn("gallery: {}", ex.what());
        }

        game::prefs().set_int("CurrentLevel", number - 1);
        // One driver per level: it joins the engine here and leaves it at the end of this pass,
        // also on `continue`. It waits for the same ready object that starts the clock for the
        // later shots.
        DrivingDriver driver(game);
        driver.set_ready_object(ready_object);
        driver.set_autopilot(true);
        if (!game.start_scene("GamePlay")) {
            spdlog::error("gallery: level {}: the scene \"GamePlay\" did not load", number);
            status = 1;
            continue;
        }
        const double start = e.time().time;
        double hud_at = -1.0;
        int next = 0;
        long frame = 0;
        // A second limit beside game time: if the game's clock stood still, the time test alone
        // would never end the loop. The factor 4 leaves room for a clock that runs slower than the
        // frames.
        const long max_frames = static_cast<long>(k_max_level_seconds / engine::Time::k_headless_frame) * 4;
        while (next < k_moment_count && frame < max_frames && e.time().time - start < k_max_level_seconds) {
            game.frame();
            ++frame;
            const double t = e.time().time - start;
            if (hud_at < 0.0 && is_up(e, ready_object)) hud_at = t;
            const Moment& m = k_moments[next];
            // A negative time counts from the HUD: with the HUD up at 5.0 s, the -3.0 moment is
            // due at t >= 5.0 + 3.0 = 8.0. Before the HUD is up such a moment cannot be due.
            const bool due = m.at >= 0.0 ? t >= m.at : (hud_at >= 0.0 && t >= hud_at - m.at);
            const bool sample = options.sample_every > 0 && frame % options.sample_every == 0;
            if (!due && !sample) continue;
            render_system.render(e);
            const auto& stats = render_system.last_stats();
            // The maxima cover only the frames rendered here, the moments and the samples; a peak
            // between two samples goes unseen. A smaller sample_every finds more of them at the
            // cost of more rendering.
            rec.max_draw_calls = std::max(rec.max_draw_calls, stats.draw_calls);
            rec.max_triangles = std::max(rec.max_triangles, static_cast<long long>(stats.triangles + stats.shadow_triangles));
            if (!due) continue;
            Image shot{width, height, target->read_pixels()};
            char name[64];
            std::snprintf(name, sizeof name, "level%02d_%s.jpg", number, m.name);
            // A failed write marks the run as failed, but the shot still goes on the sheet and the
            // loop moves on to the next moment.
            if (!render::write_jpg(dir / name, width, height, shot.rgba, k_jpeg_quality, error)) {
                spdlog::error("gallery: {}", error);
                status = 1;
            } else {
                rec.shot[next] = true;
            }
            const int col = static_cast<int>(li) % k_levels_per_row, row = static_cast<int>(li) / k_levels_per_row;
            blit(sheet, shrink(shot, k_sheet_scale), col * block_w + next * cell_w, row * (cell_h + k_gap));
            ++next;
        }
        if (next < k_moment_count) {
            spdlog::error("gallery: level {}: only {} of {} moments reached", number, next, k_moment_count);
            status = 1;
        }
        std::printf("level %d (%s, %s): draw calls max %d, triangles max %lld (with shadows)\n", number,
                    rec.theme.c_str(), rec.course.c_str(), rec.max_draw_calls, rec.max_triangles);
        records.push_back(rec);
    }
    // The render system lives on this function's stack, so the engine must let go of it before any
    // of the returns below.
    e.remove_subsystem(render_system);

    if (!render::write_jpg(dir / "contact_sheet.jpg", sheet.width, sheet.height, sheet.rgba, k_jpeg_quality, error)) {
        spdlog::error("gallery: {}", error);
        return 1;
    }
    // The difficulty table that `hazardrun difficulty --write` put on the page stays on the new one.
    std::string difficulty = "<!-- difficulty -->\n<!-- /difficulty -->\n";
    // The old page has to be read before the ofstream below opens the same file, which empties it.
    if (std::ifstream old{dir / "index.html"}) {
        const std::string text{std::istreambuf_iterator<char>(old), std::istreambuf_iterator<char>()};
        const auto a = text.find("<!-- difficulty -->"), b = text.find("<!-- /difficulty -->");
        // The cut keeps the opening marker and stops before the closing one, which is put back, so
        // the next run finds the pair again. If either is missing or they are out of order, the
        // empty pair stays.
        if (a != std::string::npos && b != std::string::npos && b > a)
            difficulty = text.substr(a, b - a) + "<!-- /difficulty -->\n";
    }
    // The page shows the sheet's own cells, so it works with the sheet alone; each cell links the shot.
    std::ofstream html(dir / "index.html");
    html << "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>Hazard Run: the levels</title>\n<style>\n"
         << "body{font-family:sans-serif;background:#181818;color:#eee}td{padding:2px 6px}\n"
         << ".c{display:block;width:" << cell_w << "px;height:" << cell_h
         << "px;background-image:url(contact_sheet.jpg)}\n</style></head><body>\n"
         << "<h1>Hazard Run: the levels</h1>\n<p>Each level 2 s after it loads, then 3 s, 8 s and 13 s "
         << "after the count-down, the autopilot driving.</p>\n"
         << "<p><img src=\"contact_sheet.jpg\" alt=\"contact sheet\" style=\"max-width:100%\"></p>\n<table>\n"
         << "<tr><th>Level</th><th>Theme</th><th>Course</th>";
    for (const Moment& m : k_moments) html << "<th>" << m.name << "</th>";
    html << "<th>Draw calls</th><th>Triangles</th></tr>\n";
    for (std::size_t i = 0; i < records.size(); ++i) {
        const LevelRecord& r = records[i];
        const int col = static_cast<int>(i) % k_levels_per_row, row = static_cast<int>(i) / k_levels_per_row;
        html << "<tr><td>" << r.number << "</td><td>" << html_escape(r.theme) << "</td><td>" << html_escape(r.course)
             << "</td>";
        for (int k = 0; k < k_moment_count; ++k) {
            char name[64];
            // Must give the same name as the shot loop, or the links lead nowhere.
            std::snprintf(name, sizeof name, "level%02d_%s.jpg", r.number, k_moments[k].name);
            html << "<td><a href=\"" << name << "\" class=\"c\" style=\"background-position:-"
                 << col * block_w + k * cell_w << "px -" << row * (cell_h + k_gap) << "px\"></a></td>";
        }
        html << "<td>" << r.max_draw_calls << "</td><td>" << r.max_triangles << "</td></tr>\n";
    }
    html << "</table>\n" << difficulty << "</body></html>\n";
    // A stream that failed to open stays failed through every write, so this one test covers that
    // too.
    if (!html) {
        spdlog::error("gallery: cannot write {}", (dir / "index.html").string());
        return 1;
    }
    std::printf("gallery: %zu levels, contact sheet %s\n", records.size(), (dir / "index.html").string().c_str());
    return status;
}

}  // namespace app
