// Effects that nobody watches. A run with no window and nobody looking (the headless autopilot)
// sets this as an engine service; particle systems and trails then keep only what game code can
// read (how many particles live and how old they are, whether an effect plays, the random draws of
// emission) and skip the particle motion and trail points that only the renderer draws.
#pragma once

namespace engine::fx {

struct Unwatched {};

}  // namespace engine::fx
