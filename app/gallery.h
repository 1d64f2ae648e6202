// `hazardrun gallery DIR`: every level driven by the autopilot and photographed at fixed moments,
// with one contact sheet (an image and an HTML page) so a change to the content is seen all at once.
#pragma once

#include <filesystem>
#include <vector>

namespace app {

class GameApp;

struct GalleryOptions {
    std::vector<int> levels;  // 1-based; empty: every level
    int width = 640, height = 360;  // of each shot; the sheet holds them at a quarter of the size
    int sample_every = 30;  // frames between renders that only count draw calls and triangles (0: none)
};

// Renders offscreen through a hidden window (needs DISPLAY, e.g. under xvfb-run, or SDL's offscreen
// video driver). Writes DIR/levelNN_<moment>.jpg, DIR/contact_sheet.jpg and DIR/index.html, and
// prints each level's largest draw-call and triangle counts. Returns 0, or 1 when nothing could be
// rendered or written.
int run_gallery(const std::filesystem::path& dir, GameApp& game, const GalleryOptions& options = {});

}  // namespace app
