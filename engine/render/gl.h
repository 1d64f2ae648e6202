// The one place that pulls in OpenGL: GLES 3 headers on Android, desktop GL with prototypes on
// Linux (Mesa's libGL exports every core entry point, so no loader is needed).
#pragma once

#if defined(__ANDROID__)
#include <GLES3/gl3.h>
#define HR_GLES 1
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#define HR_GLES 0
#endif

namespace engine::render {

// First lines of every shader: "#version 330 core" on desktop, "#version 300 es" with default
// precisions on GLES. Shader bodies keep to what both languages share.
const char* glsl_preamble();
// The string the ImGui OpenGL3 backend wants for its own shaders.
const char* glsl_version_string();

}  // namespace engine::render
