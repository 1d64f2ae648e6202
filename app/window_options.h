// What the command line asks of the game window: its size, full screen, a timed screenshot, when
// to quit. The window loop runs with them; the desktop settings start the window from them.
#pragma once

#include <string>

namespace app {

struct WindowOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    std::string screenshot;     // PNG written after `screenshot_at` seconds of real time
    double screenshot_at = 2.0;
    double quit_after = -1;     // seconds of real time; < 0 runs until closed (or the screenshot)
    bool print_stats = false;   // at exit: draw calls and triangles per frame (frame times go to game.stats())
    // Built once the window and its GL context are up, so the scene's set-up and the window's
    // overlap what runs beside them (the sound clips, the font atlas). Empty: the scene as it stands.
    std::string first_scene;
};

}  // namespace app
