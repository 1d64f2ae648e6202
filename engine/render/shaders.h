// GLSL sources of the renderer's programs, written in the subset GLSL 3.30 and GLSL ES 3.00 share
// (the version line is prepended per platform).
#pragma once

namespace engine::render::shaders {

extern const char* const scene_vertex;
extern const char* const scene_fragment;
extern const char* const depth_vertex;
extern const char* const depth_fragment;
extern const char* const sky_vertex;
extern const char* const sky_fragment;
extern const char* const particle_vertex;
extern const char* const particle_fragment;
extern const char* const trail_vertex;
extern const char* const trail_fragment;

}  // namespace engine::render::shaders
