// What the renderer draws, as components, in one include: cameras, the sun, meshes. The render system
// walks the active scene each frame into a FrameData; headless runs skip drawing but keep every
// component.
#pragma once

#include "engine/render/light.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/register.h"
#include "engine/render/scene_camera.h"
