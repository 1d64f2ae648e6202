// MeshData helpers: normals, bounds, appending with a transform, validation.
#include "engine/render/mesh_data.h"

#include <cmath>

namespace engine::render {

// Geometry lives in parallel per-vertex arrays, and the sub-meshes hold triangle lists that index
// into them. Both append methods copy the other mesh's transformed vertices to the end of those
// arrays, then shift its indices by the old vertex count, so triangles already present stay valid.
// Missing normals are computed on the way, while uvs and colours are padded when just one mesh has
// them. Merging sub-meshes rearranges indices alone, and validation reports the first
// inconsistency without changing anything.
std::size_t MeshData::triangle_count() const {
    std::size_t n = 0;
    for (const SubMesh& s : submeshes) n += s.indices.size() / 3;
    return n;
}

// With duplicate names the lowest index wins. append_into takes -1 as its cue to create the
// sub-mesh.
int MeshData::find_submesh(const std::string& name) const {
    for (std::size_t i = 0; i < submeshes.size(); ++i)
        if (submeshes[i].name == name) return static_cast<int>(i);
    return -1;
}

void MeshData::compute_normals() {
    // Starting from zero matters because the loop below accumulates; old normals would otherwise
    // leak into the sum.
    normals.assign(positions.size(), glm::vec3(0.0f));
    for (const SubMesh& s : submeshes) {
        for (std::size_t i = 0; i + 2 < s.indices.size(); i += 3) {
            const std::uint32_t a = s.indices[i], b = s.indices[i + 1], c = s.indices[i + 2];
            if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
            // The cross product's length is twice the area, which weights big faces more.
            const glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
            normals[a] += n;
            normals[b] += n;
            normals[c] += n;
        }
    }
    for (glm::vec3& n : normals) {
        const float len = glm::length(n);
        // The sum is zero for a vertex no triangle uses, or one with only degenerate faces.
        // Dividing by that length would give NaN, so such normals point up.
        n = len > 1e-12f ? n / len : glm::vec3(0.0f, 1.0f, 0.0f);
    }
}

Bounds MeshData::bounds() const {
    Bounds b;
    for (const glm::vec3& p : positions) b.add(p);
    return b;
}

// An out-of-range sub-mesh number yields a default-constructed Bounds, and indices past the last
// vertex are skipped.
Bounds MeshData::submesh_bounds(int submesh) const {
    Bounds b;
    if (submesh < 0 || submesh >= static_cast<int>(submeshes.size())) return b;
    for (std::uint32_t i : submeshes[static_cast<std::size_t>(submesh)].indices)
        if (i < positions.size()) b.add(positions[i]);
    return b;
}

namespace {

// Copies other's vertices into `into` and returns the index offset of the first one.
std::uint32_t append_vertices(MeshData& into, const MeshData& other, const glm::mat4& transform) {
    // Keep the parallel arrays parallel when only one side has uvs or colours; an empty array on
    // both sides stays empty.
    const bool want_uvs = !into.uvs.empty() || !other.uvs.empty();
    const bool want_colours = !into.colours.empty() || !other.colours.empty();
    // Pads the existing vertices before new ones are pushed. With 4 old vertices lacking uvs and 3
    // new ones that have them, the new uvs must land at entries 4 to 6, not 0 to 2.
    if (want_uvs) into.uvs.resize(into.positions.size(), glm::vec2(0.0f));
    if (want_colours) into.colours.resize(into.positions.size(), glm::vec4(1.0f));
    if (into.normals.size() != into.positions.size()) into.compute_normals();

    // Must be read before the loop grows positions: with 4 vertices present, the incoming index 2
    // becomes 6.
    const auto base = static_cast<std::uint32_t>(into.positions.size());
    // The inverse transpose keeps normals perpendicular under uneven scaling. Scaling x by 2 turns
    // (1, 1, 0) into (0.5, 1, 0) before normalising.
    const glm::mat3 normal_matrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    // A copy, because other is const and its normals may have to be computed.
    MeshData src = other;
    if (src.normals.size() != src.positions.size()) src.compute_normals();

    for (std::size_t i = 0; i < src.positions.size(); ++i) {
        into.positions.push_back(glm::vec3(transform * glm::vec4(src.positions[i], 1.0f)));
        const glm::vec3 n = normal_matrix * src.normals[i];
        const float len = glm::length(n);
        into.normals.push_back(len > 1e-12f ? n / len : glm::vec3(0.0f, 1.0f, 0.0f));
        if (want_uvs) into.uvs.push_back(i < src.uvs.size() ? src.uvs[i] : glm::vec2(0.0f));
        if (want_colours)
            into.colours.push_back(i < src.colours.size() ? src.colours[i] : glm::vec4(1.0f));
    }
    return base;
}

// Flipping swaps the last two corners: with base 4, triangle 0, 1, 2 becomes 4, 6, 5.
void append_indices(std::vector<std::uint32_t>& out, const std::vector<std::uint32_t>& in,
                    std::uint32_t base, bool flip) {
    for (std::size_t i = 0; i + 2 < in.size(); i += 3) {
        out.push_back(base + in[i]);
        out.push_back(base + (flip ? in[i + 2] : in[i + 1]));
        out.push_back(base + (flip ? in[i + 1] : in[i + 2]));
    }
}

}  // namespace

void MeshData::append(const MeshData& other, const glm::mat4& transform) {
    // A negative determinant means the transform mirrors, such as a scale of -1 on x. That
    // reverses the winding, so the indices are swapped to keep faces pointing outwards.
    const bool flip = glm::determinant(glm::mat3(transform)) < 0.0f;
    const std::uint32_t base = append_vertices(*this, other, transform);
    for (const SubMesh& s : other.submeshes) {
        // Names are kept even if already present, so repeated appends can leave several sub-meshes
        // with one name.
        SubMesh copy{s.name, {}};
        append_indices(copy.indices, s.indices, base, flip);
        submeshes.push_back(std::move(copy));
    }
}

void MeshData::append_into(const std::string& into, const MeshData& other, const glm::mat4& transform) {
    const bool flip = glm::determinant(glm::mat3(transform)) < 0.0f;
    const std::uint32_t base = append_vertices(*this, other, transform);
    int target = find_submesh(into);
    if (target < 0) {
        submeshes.push_back(SubMesh{into, {}});
        target = static_cast<int>(submeshes.size()) - 1;
    }
    // Taken after the possible push_back, which may reallocate submeshes and leave an earlier
    // reference dangling.
    std::vector<std::uint32_t>& out = submeshes[static_cast<std::size_t>(target)].indices;
    for (const SubMesh& s : other.submeshes) append_indices(out, s.indices, base, flip);
}

void MeshData::merge_submeshes(const std::string& name) {
    // Collected in a separate sub-mesh first, since clear() destroys the source lists. Triangle
    // order is preserved.
    SubMesh all{name, {}};
    for (const SubMesh& s : submeshes) all.indices.insert(all.indices.end(), s.indices.begin(), s.indices.end());
    submeshes.clear();
    submeshes.push_back(std::move(all));
}

void MeshData::set_colour(const glm::vec4& colour) { colours.assign(positions.size(), colour); }

// Mismatched normals are recomputed entirely, whereas uvs and colours keep their existing entries
// and gain defaults only at the end.
void MeshData::fill_defaults() {
    if (normals.size() != positions.size()) compute_normals();
    if (uvs.size() != positions.size()) uvs.resize(positions.size(), glm::vec2(0.0f));
    if (colours.size() != positions.size()) colours.resize(positions.size(), glm::vec4(1.0f));
}

// An empty result means no problem was found. Empty normals, uvs or colours pass, as those arrays
// are optional here.
std::string MeshData::validate() const {
    const std::size_t n = positions.size();
    auto bad_size = [n](const char* what, std::size_t size) {
        return std::string(what) + " has " + std::to_string(size) + " entries for " + std::to_string(n) +
               " positions";
    };
    if (!normals.empty() && normals.size() != n) return bad_size("normals", normals.size());
    if (!uvs.empty() && uvs.size() != n) return bad_size("uvs", uvs.size());
    if (!colours.empty() && colours.size() != n) return bad_size("colours", colours.size());
    for (std::size_t i = 0; i < n; ++i) {
        const glm::vec3& p = positions[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return "position " + std::to_string(i) + " is not finite";
    }
    for (const SubMesh& s : submeshes) {
        if (s.indices.size() % 3 != 0)
            return "sub-mesh '" + s.name + "' has " + std::to_string(s.indices.size()) +
                   " indices, not a multiple of 3";
        for (std::uint32_t i : s.indices)
            if (i >= n)
                return "sub-mesh '" + s.name + "' uses vertex " + std::to_string(i) + " of " +
                       std::to_string(n);
    }
    return {};
}

}  // namespace engine::render
