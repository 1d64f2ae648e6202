// The pieces are plain scene objects, so the frame, the physics and the renderer treat them like
// any other; the cost is one object, body and draw per piece, which suits low-poly props.
#include "engine/render/mesh_access.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/scene_physics.h"
#include "engine/render/scene_components.h"

namespace engine::render {

// Takes a mesh apart into loose physics objects. Callers borrow an object's mesh, read a
// sub-mesh's indices three at a time, copy each triangle into a mesh of its own and spawn that as
// a scene object. The mesh pointer and index lists are borrowed, so they must not outlive their
// source, while a piece owns its copied vertices.
const MeshData* object_mesh(const Object& object) {
    const auto* filter = object.get_component<MeshFilter>();
    return filter ? &filter->mesh() : nullptr;
}

std::size_t submesh_count(const MeshData& mesh) { return mesh.submeshes.size(); }

const std::vector<std::uint32_t>& submesh_triangles(const MeshData& mesh, std::size_t s) {
    // Static, so the reference returned for a bad index stays valid after the call.
    static const std::vector<std::uint32_t> none;
    return s < mesh.submeshes.size() ? mesh.submeshes[s].indices : none;
}

MeshData triangle_piece(const MeshData& source, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    MeshData out;
    const std::uint32_t corners[3] = {a, b, c};
    // An attribute counts only when it has one entry per position; 100 positions with 0 normals
    // gives every corner the +Y normal.
    const bool has_normals = source.normals.size() == source.positions.size();
    const bool has_uvs = source.uvs.size() == source.positions.size();
    const bool has_colours = source.colours.size() == source.positions.size();
    for (std::uint32_t i : corners) {
        // A bad index still adds a vertex, so the fixed triangle list below stays in range.
        const bool ok = i < source.positions.size();
        out.positions.push_back(ok ? source.positions[i] : glm::vec3(0.0f));
        out.normals.push_back(ok && has_normals ? source.normals[i] : glm::vec3(0.0f, 1.0f, 0.0f));
        out.uvs.push_back(ok && has_uvs ? source.uvs[i] : glm::vec2(0.0f));
        // Colours end up with three entries or none, never a partial array.
        if (has_colours) out.colours.push_back(ok ? source.colours[i] : glm::vec4(1.0f));
    }
    out.submeshes.push_back(SubMesh{"main", {0, 1, 2, 2, 1, 0}});
    return out;
}

Object& spawn_mesh_piece(Engine& engine, std::string name, MeshData mesh, const Vec3& position,
                         const Quat& rotation, const PieceLook& look, const std::string& layer, float mass,
                         float min_thickness, float sleep_after) {
    Object& piece = engine.create_object(std::move(name));
    const int layer_number = engine.layer_index(layer);
    if (layer_number >= 0) {
        piece.set_layer(layer_number);
    } else {
        // Shared by all calls: after the first warning, a different unknown layer name is not
        // logged either.
        static bool warned = false;
        if (!warned) {
            warned = true;
            spdlog::warn("mesh pieces: no physics layer named \"{}\"; pieces stay on layer 0", layer);
        }
    }
    piece.set_pose(position, rotation);

    // Must be measured before the mesh is moved into the filter below.
    const Bounds bounds = mesh.bounds();
    auto& renderer = piece.add_component<MeshRenderer>();
    if (look.renderer) {
        renderer.tint = look.renderer->tint;
        renderer.shininess = look.renderer->shininess;
        renderer.material = look.renderer->material;
        renderer.cast_shadows = look.renderer->cast_shadows;
    }
    piece.add_component<MeshFilter>().set_mesh(std::move(mesh));
    auto& box = piece.add_component<physics::BoxCollider>();
    if (!bounds.empty()) {
        // A flat 1 x 0 x 2 triangle with min_thickness 0.02 gets a 1 x 0.02 x 2 box.
        box.size = glm::max(bounds.size(), Vec3(min_thickness));
        box.center = bounds.centre();
    } else {
        box.size = Vec3(min_thickness);
    }
    auto& body = piece.add_component<physics::Rigidbody>();
    body.mass = mass;
    body.sleep_after = sleep_after;
    return piece;
}

}  // namespace engine::render
