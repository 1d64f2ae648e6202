// Windowed play: the SDL window, the GL renderer, the ImGui layer and the render system around the
// engine's frame loop, with fullscreen, the debug overlay and timed screenshots.
#pragma once

#include <string>

namespace app {

class GameApp;

struct WindowOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    std::string screenshot;     // PNG written after `screenshot_at` seconds of real time
    double screenshot_at = 2.0;
    double quit_after = -1;     // seconds of real time; < 0 runs until closed (or the screenshot)
    bool print_stats = false;   // at exit: draw calls and triangles per frame (frame times go to game.stats())
};

// Runs until the window is closed (or the screenshot is taken, or quit_after passes). Returns the
// process exit status: 0, or 1 when no window, GL context or renderer could be had.
int run_windowed(GameApp& game, const WindowOptions& options);

}  // namespace app
