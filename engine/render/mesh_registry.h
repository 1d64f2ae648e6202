// CPU-side record of every uploaded mesh (bounds and index ranges), shared by all renderers so
// that they plan, cull and count the same way.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/frame_data.h"
#include "engine/render/mesh_data.h"

namespace engine::render {

struct SubMeshRange {
    std::uint32_t first_index = 0;
    std::uint32_t index_count = 0;
    Bounds bounds;
};

struct MeshRecord {
    Bounds bounds;
    std::uint32_t index_count = 0;  // all sub-meshes, stored one after another
    std::uint32_t vertex_count = 0;
    std::vector<SubMeshRange> submeshes;
};

class MeshRegistry {
public:
    // Checks the mesh and records it; an invalid mesh gets no id and `error` says why.
    MeshId add(const MeshData& mesh, std::string& error);
    bool remove(MeshId id);
    const MeshRecord* find(MeshId id) const;
    std::size_t size() const { return meshes_.size(); }

private:
    std::unordered_map<std::uint32_t, MeshRecord> meshes_;
    std::uint32_t next_id_ = 1;
};

}  // namespace engine::render
