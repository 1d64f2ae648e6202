// A small showcase level built from the procedural models, shared by the demo and the benchmark.
#pragma once

#include <vector>

#include "engine/render/frame_data.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/renderer.h"

namespace render_test {

struct DemoMeshes {
    engine::render::MeshId ground, water, road, car, person, helicopter, arch, banner;
    std::vector<engine::render::MeshId> props;  // tree, rock, barrel, traffic cone, and more kinds
    engine::render::Model car_model, person_model, helicopter_model;
};

DemoMeshes upload_demo_meshes(engine::render::Renderer& renderer);

// The showcase at time t: models turning on a road by the water, a helicopter overhead, fire and
// smoke, a trail. `props` scattered props of the mesh kinds in `meshes.props`.
engine::render::FrameData demo_frame(const DemoMeshes& meshes, float t, int props = 60, int particles = 40);

}  // namespace render_test
