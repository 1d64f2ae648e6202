// Mesh services for game code that takes meshes apart at run time: reading an object's mesh
// (positions, normals, first texture coordinates, per-sub-mesh triangle lists), building a
// one-triangle mesh that shows from both sides, and making a loose physics piece from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/mesh_data.h"

namespace engine {
class Engine;
class Object;
}  // namespace engine

namespace engine::render {

class MeshRenderer;

// The mesh an object draws (its MeshFilter's), or nullptr when it has no mesh filter.
const MeshData* object_mesh(const Object& object);

std::size_t submesh_count(const MeshData& mesh);
// The triangle list of sub-mesh `s`, three indices per triangle (empty for a bad index).
const std::vector<std::uint32_t>& submesh_triangles(const MeshData& mesh, std::size_t s);

// A mesh of exactly three vertices copied from `source` (positions, normals, first texture
// coordinates and, where the source has them, colours) with the triangle list 0, 1, 2, 2, 1, 0:
// the same triangle in both windings. Indices past the source's vertices read as zeros.
MeshData triangle_piece(const MeshData& source, std::uint32_t a, std::uint32_t b, std::uint32_t c);

// What a piece looks like: the renderer it copies its material from (none: the default look).
struct PieceLook {
    const MeshRenderer* renderer = nullptr;
};

// A new root object named `name` at the pose given (scale 1) on the layer named `layer` (left on
// 0, and logged once, when no layer has that name), drawing `mesh`, with a box collider around the
// mesh's bounds (never thinner than `min_thickness`) and a dynamic body of `mass` that sleeps after
// `sleep_after` seconds at rest (below 0: the physics default).
Object& spawn_mesh_piece(Engine& engine, std::string name, MeshData mesh, const Vec3& position,
                         const Quat& rotation, const PieceLook& look = {}, const std::string& layer = "Particle",
                         float mass = 1.0f, float min_thickness = 0.02f, float sleep_after = -1.0f);

}  // namespace engine::render
