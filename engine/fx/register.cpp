// The effects module's component types, their fields and the methods content may call.
#include "engine/fx/register.h"

#include "engine/fx/particle_system.h"
#include "engine/fx/trail_renderer.h"

namespace engine::fx {

// Binds the names content uses to members of the two effect components. Only what is listed is
// exposed here; point_count, for one, is not. The strings are separate from the C++ names, so
// renaming a member leaves content working as long as its string stays.
void register_fx_types(TypeRegistry& types) {
    types.add<ParticleSystem>("ParticleSystem")
        .field("settings", &ParticleSystem::settings)
        .field("play_on_awake", &ParticleSystem::play_on_awake)
        .method("play", &ParticleSystem::play)
        .method("stop", &ParticleSystem::stop)
        .method("clear", &ParticleSystem::clear)
        .method("emit", &ParticleSystem::emit);
    types.add<TrailRenderer>("TrailRenderer")
        .field("time", &TrailRenderer::time)
        .field("width", &TrailRenderer::width)
        .field("colour", &TrailRenderer::colour)
        .field("min_vertex_distance", &TrailRenderer::min_vertex_distance)
        .method("clear", &TrailRenderer::clear);
}

}  // namespace engine::fx
