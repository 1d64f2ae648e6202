// Plain CPU-side mesh: vertex arrays plus named sub-mesh triangle lists, with the helpers game code
// uses to read, build and combine meshes at run time.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine::render {

// Axis-aligned box; `empty()` until something is added to it.
struct Bounds {
    glm::vec3 min{std::numeric_limits<float>::max()};
    glm::vec3 max{std::numeric_limits<float>::lowest()};

    bool empty() const { return min.x > max.x; }
    glm::vec3 centre() const { return (min + max) * 0.5f; }
    glm::vec3 size() const { return empty() ? glm::vec3(0.0f) : max - min; }
    float radius() const { return empty() ? 0.0f : glm::length(max - min) * 0.5f; }
    void add(const glm::vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
};

// One triangle list of a mesh (three indices per triangle); parts of a model are sub-meshes.
struct SubMesh {
    std::string name;
    std::vector<std::uint32_t> indices;
};

// Vertex arrays are parallel: normals, uvs and colours are either empty (filled with defaults on
// upload) or as long as positions.
struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> colours;
    std::vector<SubMesh> submeshes;

    std::size_t vertex_count() const { return positions.size(); }
    std::size_t triangle_count() const;

    // Index of the sub-mesh with that name, or -1.
    int find_submesh(const std::string& name) const;

    // Area-weighted vertex normals from the triangles; vertices that no triangle shares stay flat.
    void compute_normals();

    Bounds bounds() const;
    // Bounds of the vertices one sub-mesh uses (empty for a bad index).
    Bounds submesh_bounds(int submesh) const;

    // Appends `other` moved by `transform`; its sub-meshes are added after ours under their own names.
    // Normals follow the inverse transpose, and a mirroring transform flips the winding so faces
    // stay outward.
    void append(const MeshData& other, const glm::mat4& transform = glm::mat4(1.0f));
    // Same, but all of `other`'s triangles go into our sub-mesh `into` (created if missing).
    void append_into(const std::string& into, const MeshData& other,
                     const glm::mat4& transform = glm::mat4(1.0f));

    // Collapses all sub-meshes into one named `name`.
    void merge_submeshes(const std::string& name = "all");
    // Gives every vertex one colour (fills the colour array).
    void set_colour(const glm::vec4& colour);
    // Fills missing normals (computed), uvs (zero) and colours (white).
    void fill_defaults();

    // Empty when the mesh is consistent, else a message naming the first fault.
    std::string validate() const;
};

}  // namespace engine::render
