// Mesh bookkeeping shared by the GL and null renderers.
#include "engine/render/mesh_registry.h"

namespace engine::render {

// Checks a mesh and turns it into a record of bounds, counts and index ranges, kept under a fresh
// id that find and remove take later. Ids count up from 1, and removing a mesh does not hand its
// id back.
MeshId MeshRegistry::add(const MeshData& mesh, std::string& error) {
    error = mesh.validate();
    if (!error.empty()) return {};
    if (mesh.positions.empty() || mesh.triangle_count() == 0) {
        error = "mesh has no triangles";
        return {};
    }
    MeshRecord record;
    record.bounds = mesh.bounds();
    record.vertex_count = static_cast<std::uint32_t>(mesh.positions.size());
    for (std::size_t i = 0; i < mesh.submeshes.size(); ++i) {
        const auto count = static_cast<std::uint32_t>(mesh.submeshes[i].indices.size());
        // The running total is where the next range starts: sub-meshes of 6 and 12 indices get
        // first_index 0 and 6, and index_count ends at 18.
        record.submeshes.push_back({record.index_count, count, mesh.submesh_bounds(static_cast<int>(i))});
        record.index_count += count;
    }
    const MeshId id{next_id_++};
    meshes_.emplace(id.value, std::move(record));
    return id;
}

bool MeshRegistry::remove(MeshId id) { return meshes_.erase(id.value) > 0; }

const MeshRecord* MeshRegistry::find(MeshId id) const {
    const auto it = meshes_.find(id.value);
    return it == meshes_.end() ? nullptr : &it->second;
}

}  // namespace engine::render
