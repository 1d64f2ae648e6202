// Geometry checks shared by the mesh tests: closed surfaces, consistent winding, outward faces.
#pragma once

#include <map>
#include <string>
#include <tuple>

#include <glm/glm.hpp>

#include "engine/render/mesh_data.h"

namespace render_test {

using engine::render::MeshData;

inline glm::vec3 face_normal(const MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
}

// Empty if every directed edge of the sub-mesh (by position) is matched by exactly one reverse edge:
// the surface is closed and all its triangles wind the same way.
inline std::string closed_and_consistent(const MeshData& m, int submesh = -1) {
    using Key = std::tuple<int, int, int, int, int, int>;
    std::map<Key, int> edges;
    auto q = [](const glm::vec3& p) { return glm::ivec3(glm::round(p * 1e4f)); };
    for (int s = 0; s < static_cast<int>(m.submeshes.size()); ++s) {
        if (submesh >= 0 && s != submesh) continue;
        const auto& idx = m.submeshes[static_cast<std::size_t>(s)].indices;
        for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
            if (glm::length(face_normal(m, idx[i], idx[i + 1], idx[i + 2])) < 1e-10f) continue;  // sliver at a pole
            for (int e = 0; e < 3; ++e) {
                const glm::ivec3 a = q(m.positions[idx[i + static_cast<std::size_t>(e)]]);
                const glm::ivec3 b = q(m.positions[idx[i + static_cast<std::size_t>((e + 1) % 3)]]);
                if (a == b) continue;
                ++edges[{a.x, a.y, a.z, b.x, b.y, b.z}];
            }
        }
    }
    for (const auto& [k, n] : edges) {
        const auto [ax, ay, az, bx, by, bz] = k;
        const auto rev = edges.find({bx, by, bz, ax, ay, az});
        if (n != 1 || rev == edges.end() || rev->second != 1)
            return "edge used " + std::to_string(n) + " times forward and " +
                   std::to_string(rev == edges.end() ? 0 : rev->second) + " backward";
    }
    return {};
}

// Count of triangles whose winding disagrees with their stored vertex normals.
inline int normals_against_winding(const MeshData& m) {
    int bad = 0;
    for (const auto& s : m.submeshes)
        for (std::size_t i = 0; i + 2 < s.indices.size(); i += 3) {
            const glm::vec3 n = face_normal(m, s.indices[i], s.indices[i + 1], s.indices[i + 2]);
            if (glm::length(n) < 1e-10f) continue;
            for (int k = 0; k < 3; ++k)
                if (glm::dot(n, m.normals[s.indices[i + static_cast<std::size_t>(k)]]) <= 0.0f) ++bad;
        }
    return bad;
}

// Count of triangles facing towards `inside` (for shapes that are convex about that point).
inline int faces_inward(const MeshData& m, const glm::vec3& inside) {
    int bad = 0;
    for (const auto& s : m.submeshes)
        for (std::size_t i = 0; i + 2 < s.indices.size(); i += 3) {
            const glm::vec3 n = face_normal(m, s.indices[i], s.indices[i + 1], s.indices[i + 2]);
            if (glm::length(n) < 1e-10f) continue;
            const glm::vec3 centroid =
                (m.positions[s.indices[i]] + m.positions[s.indices[i + 1]] + m.positions[s.indices[i + 2]]) / 3.0f;
            if (glm::dot(n, centroid - inside) <= 0.0f) ++bad;
        }
    return bad;
}

}  // namespace render_test
