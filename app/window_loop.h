// Windowed play: the SDL window, the GL renderer, the ImGui layer and the render system around the
// engine's frame loop, with fullscreen, the debug overlay and timed screenshots.
#pragma once

#include "app/window_options.h"

namespace app {

class GameApp;

// Runs until the window is closed (or the screenshot is taken, or quit_after passes). Returns the
// process exit status: 0, 1 when no window, GL context or renderer could be had, 2 when
// options.first_scene is not in the build list.
int run_windowed(GameApp& game, const WindowOptions& options);

}  // namespace app
