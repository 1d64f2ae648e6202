// Builds the procedural primitives and low-poly models out of flat faces with vertex colours.
#include "engine/render/mesh_builder.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace engine::render {

// Generates primitive solids and grids and assembles them into vehicles, people, scenery and road
// props. Shapes made of separate faces go through FaceWriter, which gives each face its own
// vertices and one normal, hence the flat shading; the plane writes a shared grid directly.
// Cylinders, cones, spheres and capsules are reduced to a profile of radius and height pairs that
// lathe turns into faces. Models append transformed primitives under sub-mesh names, then record a
// pivot per part under the same name, which is the key for the linear lookup here (nullptr when
// absent).
const ModelPart* Model::part(const std::string& name) const {
    for (const ModelPart& p : parts)
        if (p.name == name) return &p;
    return nullptr;
}

namespace mesh_builder {
namespace {

constexpr float tau = glm::two_pi<float>();

// Writes flat faces into one sub-mesh. Faces of convex shapes are oriented against a point inside,
// so generators need not get every winding right by hand.
class FaceWriter {
public:
    // Opens a new sub-mesh and keeps its index rather than a reference, because another writer on
    // the same mesh may grow the list and move its elements. road_segment relies on this with
    // three writers at once. The mesh must outlive the writer.
    FaceWriter(MeshData& mesh, const std::string& name, const glm::vec4& colour) : mesh_(mesh), colour_(colour) {
        mesh_.submeshes.push_back(SubMesh{name, {}});
        submesh_ = mesh_.submeshes.size() - 1;
    }

    // Colour is stored per vertex as faces are written, so a change affects later faces only.
    void set_colour(const glm::vec4& c) { colour_ = c; }

    // A convex polygon, fanned from its first point; flipped if its normal points towards `inside`.
    void face(std::vector<glm::vec3> pts, const glm::vec3& inside, std::vector<glm::vec2> uv = {}) {
        if (pts.size() < 3) return;
        glm::vec3 centroid(0.0f);
        for (const glm::vec3& p : pts) centroid += p;
        centroid /= static_cast<float>(pts.size());
        glm::vec3 n = polygon_normal(pts);
        // The direction from `inside` to the face's centre has to agree with the normal. For a top
        // face centred on (0, 1, 0) around the origin, a normal of (0, -1, 0) gives -1, so the
        // face is turned over. A point outside the shape would turn good faces inward.
        if (glm::dot(n, centroid - inside) < 0.0f) {
            std::reverse(pts.begin(), pts.end());
            // Texture coordinates are reversed with the points to keep each pair together. That
            // works only if the list is empty or has one entry per point.
            if (!uv.empty()) std::reverse(uv.begin(), uv.end());
            n = -n;
        }
        emit(pts, n, uv);
    }

    // A polygon taken in the order given (counter-clockwise seen from its front).
    void face_ccw(const std::vector<glm::vec3>& pts, const std::vector<glm::vec2>& uv = {}) {
        // No orientation test here: the caller's order alone decides which side is the front,
        // which suits open surfaces such as the road that have no inside.
        if (pts.size() >= 3) emit(pts, polygon_normal(pts), uv);
    }

private:
    static glm::vec3 polygon_normal(const std::vector<glm::vec3>& pts) {
        // Newell's method copes with the slightly non-planar quads of jittered shapes.
        glm::vec3 n(0.0f);
        // Each edge adds its share and the sum points to the side from which the points run
        // counter-clockwise. The square (0,0,0), (0,0,1), (1,0,1), (1,0,0) sums to (0, 2, 0),
        // twice its area, and so faces up.
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const glm::vec3& a = pts[i];
            const glm::vec3& b = pts[(i + 1) % pts.size()];
            n += glm::vec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
        }
        const float len = glm::length(n);
        // Points on one line or in one spot have no direction; straight up stands in for the
        // division by zero.
        return len > 1e-12f ? n / len : glm::vec3(0.0f, 1.0f, 0.0f);
    }

    void emit(const std::vector<glm::vec3>& pts, const glm::vec3& n, const std::vector<glm::vec2>& uv) {
        // Taken before the vertices are added, so the indices below start after the faces already
        // in the mesh, whichever sub-mesh those belong to.
        const auto base = static_cast<std::uint32_t>(mesh_.positions.size());
        for (std::size_t i = 0; i < pts.size(); ++i) {
            mesh_.positions.push_back(pts[i]);
            mesh_.normals.push_back(n);
            // Corners without a coordinate of their own get zero, which is how caps and other
            // faces passed without a list are filled.
            mesh_.uvs.push_back(i < uv.size() ? uv[i] : glm::vec2(0.0f));
            mesh_.colours.push_back(colour_);
        }
        std::vector<std::uint32_t>& idx = mesh_.submeshes[submesh_].indices;
        // A fan gives two triangles fewer than there are points: a quad starting at vertex 8
        // becomes 8, 9, 10 and 8, 10, 11. It covers the polygon correctly only if that is convex.
        for (std::uint32_t i = 1; i + 1 < pts.size(); ++i) {
            idx.push_back(base);
            idx.push_back(base + i);
            idx.push_back(base + i + 1);
        }
    }

    MeshData& mesh_;
    glm::vec4 colour_;
    std::size_t submesh_ = 0;
};

glm::mat4 at(const glm::vec3& p) { return glm::translate(glm::mat4(1.0f), p); }

glm::mat4 at(const glm::vec3& p, float angle, const glm::vec3& axis) {
    // The rotation is applied to a point before the translation, so the shape turns about its own
    // origin and is then moved to `p`.
    return glm::rotate(at(p), angle, axis);
}

// Rings of points around Y (for cylinders, cones, spheres): radius and height per ring.
std::vector<glm::vec3> ring(float radius, float y, int segments, float phase = 0.0f) {
    std::vector<glm::vec3> pts;
    for (int i = 0; i < segments; ++i) {
        // The first point is not repeated at the end: 4 segments give 0, 90, 180 and 270 degrees,
        // and the caller has to close the loop.
        const float a = phase + tau * static_cast<float>(i) / static_cast<float>(segments);
        pts.emplace_back(radius * std::cos(a), y, radius * std::sin(a));
    }
    return pts;
}

// A lathe: consecutive rings joined by quads (or triangles where a ring has radius 0), closed with
// caps when the end rings have a radius. Only for shapes convex around the Y axis.
void lathe(FaceWriter& w, const std::vector<glm::vec2>& profile, int segments) {
    std::vector<std::vector<glm::vec3>> rings;
    for (const glm::vec2& rp : profile) rings.push_back(ring(rp.x, rp.y, segments));
    for (std::size_t r = 0; r + 1 < rings.size(); ++r) {
        // A point on the axis, halfway between the two rings, lies inside the band, so face() can
        // turn its faces outward.
        const glm::vec3 inside(0.0f, (profile[r].y + profile[r + 1].y) * 0.5f, 0.0f);
        for (int i = 0; i < segments; ++i) {
            // The last segment wraps round to point 0 and closes the band.
            const int j = (i + 1) % segments;
            const glm::vec3 a = rings[r][static_cast<std::size_t>(i)], b = rings[r][static_cast<std::size_t>(j)];
            const glm::vec3 c = rings[r + 1][static_cast<std::size_t>(j)], d = rings[r + 1][static_cast<std::size_t>(i)];
            const float u0 = static_cast<float>(i) / static_cast<float>(segments);
            // Computed from i + 1 and not from the wrapped j, so the last of 10 segments runs from
            // 0.9 to 1.0 instead of stretching the texture back to 0.
            const float u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
            const float v0 = static_cast<float>(r) / static_cast<float>(rings.size() - 1);
            const float v1 = static_cast<float>(r + 1) / static_cast<float>(rings.size() - 1);
            // At radius 0 the two points a and b coincide, so a quad would have an edge of no
            // length; one of them is dropped. The next branch does the same for c and d.
            if (profile[r].x <= 0.0f)
                w.face({a, c, d}, inside, {{u0, v0}, {u1, v1}, {u0, v1}});
            else if (profile[r + 1].x <= 0.0f)
                w.face({a, b, c}, inside, {{u0, v0}, {u1, v0}, {u1, v1}});
            else
                w.face({a, b, c, d}, inside, {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}});
        }
    }
    // The caps need a point between the two ends to face away from. The profile must not be empty;
    // the callers here pass at least two rings.
    const glm::vec3 mid(0.0f, (profile.front().y + profile.back().y) * 0.5f, 0.0f);
    if (profile.front().x > 0.0f) w.face(rings.front(), mid);
    if (profile.back().x > 0.0f) w.face(rings.back(), mid);
}

void box_into(FaceWriter& w, const glm::vec3& size, const glm::vec3& centre = glm::vec3(0.0f)) {
    const glm::vec3 h = size * 0.5f;
    // Each face: normal, u axis, v axis with u x v = normal, so corners run counter-clockwise.
    const glm::vec3 axes[6][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& f : axes) {
        // Multiplying by the half size component by component scales each unit axis to the box.
        // For size (2, 4, 6) the +X face gets its centre at (1, 0, 0), u = (0, 0, -3) and v = (0,
        // 2, 0).
        const glm::vec3 c = centre + f[0] * h, u = f[1] * h, v = f[2] * h;
        w.face_ccw({c - u - v, c + u - v, c + u + v, c - u + v}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    }
}

}  // namespace

// Centred on the origin, with four vertices for each of the six faces, 24 in all, so that the
// edges stay sharp.
MeshData box(const glm::vec3& size, const glm::vec4& colour, const std::string& name) {
    MeshData m;
    FaceWriter w(m, name, colour);
    box_into(w, size);
    return m;
}

MeshData wedge(const glm::vec3& size, const glm::vec4& colour, const std::string& name) {
    MeshData m;
    FaceWriter w(m, name, colour);
    const glm::vec3 h = size * 0.5f;
    // The centroid of the wedge, not of its box, lies inside it.
    const glm::vec3 inside(0.0f, -h.y / 3.0f, h.z / 3.0f);
    // The wedge is a ramp: it has no height at -Z and rises to the full height at +Z. Callers that
    // need the tall side at -Z turn it half way round Y.
    const glm::vec3 fl(-h.x, -h.y, -h.z), fr(h.x, -h.y, -h.z), bl(-h.x, -h.y, h.z), br(h.x, -h.y, h.z);
    const glm::vec3 tl(-h.x, h.y, h.z), tr(h.x, h.y, h.z);
    w.face({fl, fr, br, bl}, inside, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    w.face({bl, br, tr, tl}, inside, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    w.face({fl, fr, tr, tl}, inside, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // The triangular sides carry no texture coordinates, so emit() gives them zeros.
    w.face({fl, bl, tl}, inside);
    w.face({fr, br, tr}, inside);
    return m;
}

MeshData cylinder(float radius, float height, int segments, const glm::vec4& colour, const std::string& name) {
    MeshData m;
    FaceWriter w(m, name, colour);
    // Two rings of equal radius give one band of quads, and as neither radius is zero lathe closes
    // both ends. Fewer than 3 segments would enclose nothing, hence the minimum.
    lathe(w, {{radius, -height * 0.5f}, {radius, height * 0.5f}}, std::max(segments, 3));
    return m;
}

MeshData cone(float radius, float height, int segments, const glm::vec4& colour, const std::string& name) {
    MeshData m;
    FaceWriter w(m, name, colour);
    // The zero radius at the top turns the side into triangles meeting at the tip and leaves only
    // the base to be capped.
    lathe(w, {{radius, -height * 0.5f}, {0.0f, height * 0.5f}}, std::max(segments, 3));
    return m;
}

MeshData sphere(float radius, int rings, int segments, const glm::vec4& colour, const std::string& name) {
    MeshData m;
    FaceWriter w(m, name, colour);
    // `rings` counts bands between the poles, and two is the least that puts a ring of real width
    // between them.
    rings = std::max(rings, 2);
    std::vector<glm::vec2> profile;
    for (int i = 0; i <= rings; ++i) {
        const float lat = -glm::half_pi<float>() + glm::pi<float>() * static_cast<float>(i) / static_cast<float>(rings);
        // The poles get an exact 0 because the cosine of a rounded half pi is not quite zero, and
        // lathe picks triangles and caps by comparing the radius with zero. With 4 bands the
        // latitudes are -90, -45, 0, 45 and 90 degrees.
        profile.emplace_back(i == 0 || i == rings ? 0.0f : radius * std::cos(lat), radius * std::sin(lat));
    }
    lathe(w, profile, std::max(segments, 3));
    return m;
}

MeshData capsule(float radius, float height, int rings, int segments, const glm::vec4& colour,
                 const std::string& name) {
    MeshData m;
    FaceWriter w(m, name, colour);
    // `height` includes both caps. Radius 0.5 and height 2 leave a half body of 0.5, so the poles
    // sit at -1 and 1. A height below twice the radius gives a plain sphere, which is then taller
    // than asked.
    const float half_body = std::max(0.0f, height * 0.5f - radius);
    // Each cap gets half the bands, rounded down but at least one: 5 becomes 2 per cap.
    const int half_rings = std::max(rings / 2, 1);
    std::vector<glm::vec2> profile;
    for (int i = 0; i <= half_rings; ++i) {  // bottom cap, pole to equator
        // Runs from -90 degrees at the pole to 0 at the equator; the whole cap is then lowered by
        // the half body.
        const float lat = -glm::half_pi<float>() * (1.0f - static_cast<float>(i) / static_cast<float>(half_rings));
        profile.emplace_back(i == 0 ? 0.0f : radius * std::cos(lat), radius * std::sin(lat) - half_body);
    }
    // With no straight body the two equators coincide; one ring is enough.
    for (int i = half_body > 0.0f ? 0 : 1; i <= half_rings; ++i) {  // top cap, equator to pole
        const float lat = glm::half_pi<float>() * static_cast<float>(i) / static_cast<float>(half_rings);
        profile.emplace_back(i == half_rings ? 0.0f : radius * std::cos(lat), radius * std::sin(lat) + half_body);
    }
    lathe(w, profile, std::max(segments, 3));
    return m;
}

MeshData plane(const glm::vec2& size, int cells_x, int cells_z, const glm::vec4& colour, const std::string& name) {
    MeshData m;
    m.submeshes.push_back(SubMesh{name, {}});
    cells_x = std::max(cells_x, 1);
    cells_z = std::max(cells_z, 1);
    // A grid shares its vertices: the normal is the same everywhere, and water waves need a
    // connected surface to move.
    for (int z = 0; z <= cells_z; ++z) {
        for (int x = 0; x <= cells_x; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(cells_x);
            const float v = static_cast<float>(z) / static_cast<float>(cells_z);
            m.positions.emplace_back((u - 0.5f) * size.x, 0.0f, (v - 0.5f) * size.y);
            m.normals.emplace_back(0.0f, 1.0f, 0.0f);
            m.uvs.emplace_back(u, v);
            m.colours.push_back(colour);
        }
    }
    // A row has one vertex more than it has cells. With 2 cells across the stride is 3, so cell
    // (1, 1) uses vertices 4, 5, 7 and 8.
    const auto stride = static_cast<std::uint32_t>(cells_x + 1);
    std::vector<std::uint32_t>& idx = m.submeshes[0].indices;
    for (std::uint32_t z = 0; z < static_cast<std::uint32_t>(cells_z); ++z) {
        for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(cells_x); ++x) {
            const std::uint32_t a = z * stride + x, b = a + 1, c = a + stride, d = c + 1;
            // Seen from above, +X then +Z turns clockwise, so these run a-c-b for an upward face.
            idx.insert(idx.end(), {a, c, b, b, c, d});
        }
    }
    return m;
}

MeshData torus(float ring_radius, float tube_radius, int ring_segments, int tube_segments, const glm::vec4& colour,
               const std::string& name) {
    MeshData m;
    FaceWriter w(m, name, colour);
    ring_segments = std::max(ring_segments, 3);
    tube_segments = std::max(tube_segments, 3);
    auto point = [&](int i, int j) {
        const float t = tau * static_cast<float>(i) / static_cast<float>(ring_segments);
        const float p = tau * static_cast<float>(j) / static_cast<float>(tube_segments);
        // Distance from the Y axis. A ring of 2 with a tube of 0.5 runs from 2.5 on the outside to
        // 1.5 on the inside.
        const float r = ring_radius + tube_radius * std::cos(p);
        return glm::vec3(r * std::cos(t), tube_radius * std::sin(p), r * std::sin(t));
    };
    for (int i = 0; i < ring_segments; ++i) {
        // Each quad is oriented against the centre line of the tube beside it.
        const float t = tau * (static_cast<float>(i) + 0.5f) / static_cast<float>(ring_segments);
        // The torus's own centre would not serve as the inside point: the faces round the hole
        // look towards it and would be turned over.
        const glm::vec3 tube_centre(ring_radius * std::cos(t), 0.0f, ring_radius * std::sin(t));
        for (int j = 0; j < tube_segments; ++j)
            w.face({point(i, j), point(i + 1, j), point(i + 1, j + 1), point(i, j + 1)}, tube_centre);
    }
    return m;
}

MeshData car_wheel(float radius, float width, const CarLook& look) {
    MeshData tyre = cylinder(radius, width, 10, look.tyre, "wheel");
    // The hub is 6% wider than the tyre, so its ends stand 3% of the width proud on each side
    // instead of sharing a plane with the tyre's ends and flickering.
    MeshData hub = cylinder(radius * 0.55f, width * 1.06f, 6, look.rim, "hub");
    MeshData wheel;
    // Cylinders are built along Y; a quarter turn about Z lays the axle along X, across the car.
    const glm::mat4 axle_x = glm::rotate(glm::mat4(1.0f), glm::half_pi<float>(), glm::vec3(0, 0, 1));
    wheel.append_into("wheel", tyre, axle_x);
    wheel.append_into("wheel", hub, axle_x);
    return wheel;
}

Model car(const CarLook& look) {
    Model model;
    MeshData& m = model.mesh;
    const glm::vec4 light{1.0f, 0.95f, 0.75f, 1.0f}, rear_light{0.9f, 0.05f, 0.05f, 1.0f};

    // The model's origin is on the ground below the middle of the car, with the headlights towards
    // +Z. This box covers heights 0.35 to 0.85, and the cabin starts exactly at 0.85.
    m.append_into("body", box({1.8f, 0.5f, 4.2f}, look.body), at({0.0f, 0.6f, 0.0f}));
    // The half turn puts the wedge's tall edge against the cabin: it spans z from 0.6 to 1.7, and
    // the cabin's front is at -0.35 + 0.95 = 0.6. The bonnet then falls away forwards.
    m.append_into("body", wedge({1.76f, 0.22f, 1.1f}, look.body), at({0.0f, 0.96f, 1.15f}, glm::pi<float>(), {0, 1, 0}));
    // Centred on the body's front face at 2.1, so half the lamp's depth shows and no faces
    // coincide.
    m.append_into("body", box({0.35f, 0.12f, 0.05f}, light), at({-0.6f, 0.7f, 2.1f}));
    m.append_into("body", box({0.35f, 0.12f, 0.05f}, light), at({0.6f, 0.7f, 2.1f}));
    m.append_into("body", box({0.4f, 0.1f, 0.05f}, rear_light), at({-0.6f, 0.72f, -2.1f}));
    m.append_into("body", box({0.4f, 0.1f, 0.05f}, rear_light), at({0.6f, 0.72f, -2.1f}));

    m.append_into("cabin", box({1.5f, 0.5f, 1.9f}, look.cabin), at({0.0f, 1.1f, -0.35f}));
    // The panes are thin boxes set slightly past the cabin walls: this one reaches z = 0.63, the
    // wall 0.6. Moving one flush would make the two surfaces fight for depth.
    m.append_into("cabin", box({1.4f, 0.36f, 0.04f}, look.glass), at({0.0f, 1.12f, 0.61f}));
    m.append_into("cabin", box({1.4f, 0.32f, 0.04f}, look.glass), at({0.0f, 1.12f, -1.31f}));
    m.append_into("cabin", box({0.04f, 0.32f, 1.5f}, look.glass), at({-0.76f, 1.12f, -0.35f}));
    m.append_into("cabin", box({0.04f, 0.32f, 1.5f}, look.glass), at({0.76f, 1.12f, -0.35f}));

    const MeshData wheel = car_wheel(0.36f, 0.26f, look);
    // Each height equals the wheel radius of 0.36, so the tyres touch y = 0. Change the radius and
    // these heights together.
    const struct { const char* name; glm::vec3 at; } wheels[] = {
        {"wheel_fl", {-0.85f, 0.36f, 1.35f}}, {"wheel_fr", {0.85f, 0.36f, 1.35f}},
        {"wheel_rl", {-0.85f, 0.36f, -1.35f}}, {"wheel_rr", {0.85f, 0.36f, -1.35f}}};
    // Each wheel goes into a sub-mesh of its own, so it can be turned separately about the pivot
    // recorded below.
    for (const auto& wh : wheels) m.append_into(wh.name, wheel, at(wh.at));

    // Sub-meshes are looked up after the geometry has been appended, and the names must match
    // those used above. The third value is the pivot in model space.
    model.parts.push_back({"body", m.find_submesh("body"), {0.0f, 0.6f, 0.0f}});
    model.parts.push_back({"cabin", m.find_submesh("cabin"), {0.0f, 0.85f, -0.35f}});
    for (const auto& wh : wheels) model.parts.push_back({wh.name, m.find_submesh(wh.name), wh.at});
    return model;
}

Model person(const PersonLook& look) {
    Model model;
    MeshData& m = model.mesh;
    // Limbs hang from their pivots so a rotation about the pivot swings them naturally.
    const glm::vec3 neck(0.0f, 1.48f, 0.0f), hip_l(-0.12f, 0.9f, 0.0f), hip_r(0.12f, 0.9f, 0.0f);
    const glm::vec3 shoulder_l(-0.31f, 1.42f, 0.0f), shoulder_r(0.31f, 1.42f, 0.0f);

    m.append_into("head", box({0.26f, 0.28f, 0.26f}, look.skin), at(neck + glm::vec3(0.0f, 0.17f, 0.0f)));
    m.append_into("head", box({0.28f, 0.08f, 0.28f}, look.trousers), at(neck + glm::vec3(0.0f, 0.32f, 0.0f)));
    m.append_into("torso", box({0.46f, 0.6f, 0.26f}, look.shirt), at({0.0f, 1.19f, 0.0f}));
    m.append_into("torso", box({0.44f, 0.12f, 0.24f}, look.trousers), at({0.0f, 0.86f, 0.0f}));
    // The arm hangs from about the shoulder, 1.44 down to 0.82, where the hand begins. The extra
    // 0.02 sideways leaves a gap of 0.03 to the torso, so a swinging arm does not cut into it.
    m.append_into("arm_l", box({0.14f, 0.62f, 0.14f}, look.shirt), at(shoulder_l - glm::vec3(0.02f, 0.29f, 0.0f)));
    m.append_into("arm_l", box({0.12f, 0.12f, 0.12f}, look.skin), at(shoulder_l - glm::vec3(0.02f, 0.66f, 0.0f)));
    m.append_into("arm_r", box({0.14f, 0.62f, 0.14f}, look.shirt), at(shoulder_r + glm::vec3(0.02f, -0.29f, 0.0f)));
    m.append_into("arm_r", box({0.12f, 0.12f, 0.12f}, look.skin), at(shoulder_r + glm::vec3(0.02f, -0.66f, 0.0f)));
    m.append_into("leg_l", box({0.17f, 0.86f, 0.2f}, look.trousers), at(hip_l - glm::vec3(0.0f, 0.45f, 0.0f)));
    // The shoe rests on the ground from 0 to 0.06 and is moved 0.04 forward, so that it sticks out
    // more in front than behind.
    m.append_into("leg_l", box({0.18f, 0.06f, 0.28f}, {0.1f, 0.08f, 0.06f, 1.0f}), at({hip_l.x, 0.03f, 0.04f}));
    m.append_into("leg_r", box({0.17f, 0.86f, 0.2f}, look.trousers), at(hip_r - glm::vec3(0.0f, 0.45f, 0.0f)));
    m.append_into("leg_r", box({0.18f, 0.06f, 0.28f}, {0.1f, 0.08f, 0.06f, 1.0f}), at({hip_r.x, 0.03f, 0.04f}));

    const struct { const char* name; glm::vec3 pivot; } parts[] = {
        {"head", neck}, {"torso", {0.0f, 0.9f, 0.0f}}, {"arm_l", shoulder_l},
        {"arm_r", shoulder_r}, {"leg_l", hip_l}, {"leg_r", hip_r}};
    for (const auto& p : parts) model.parts.push_back({p.name, m.find_submesh(p.name), p.pivot});
    return model;
}

Model helicopter(const glm::vec4& colour) {
    Model model;
    MeshData& m = model.mesh;
    const glm::vec4 glass{0.2f, 0.3f, 0.4f, 1.0f}, dark{0.15f, 0.15f, 0.17f, 1.0f};
    // Each hub is both the centre of its blades and the pivot of its part, so a rotor spins in
    // place instead of circling another point.
    const glm::vec3 main_hub(0.0f, 2.55f, 0.0f), tail_hub(0.25f, 1.95f, -5.6f);

    MeshData cabin = sphere(1.0f, 6, 10, colour);
    // Scaling comes before the move, so the unit sphere becomes an ellipsoid with half axes 1.1,
    // 0.9 and 1.6 about its own centre.
    m.append_into("body", cabin, glm::scale(at({0.0f, 1.5f, 0.3f}), {1.1f, 0.9f, 1.6f}));
    m.append_into("body", sphere(0.7f, 4, 8, glass), glm::scale(at({0.0f, 1.7f, 1.2f}), {1.2f, 0.8f, 1.0f}));
    m.append_into("body", box({0.2f, 0.45f, 0.2f}, dark), at({0.0f, 2.3f, 0.0f}));
    for (float side : {-0.8f, 0.8f}) {
        m.append_into("body", box({0.08f, 0.08f, 3.0f}, dark), at({side, 0.12f, 0.2f}));
        m.append_into("body", box({0.06f, 0.5f, 0.06f}, dark), at({side, 0.4f, 0.9f}));
        m.append_into("body", box({0.06f, 0.5f, 0.06f}, dark), at({side, 0.4f, -0.5f}));
    }
    m.append_into("tail", box({0.3f, 0.3f, 4.2f}, colour), at({0.0f, 1.75f, -3.4f}));
    // Turned half round, the fin has its tall edge at the back, z = -5.8, and slopes down towards
    // the cabin.
    m.append_into("tail", wedge({0.12f, 1.0f, 0.8f}, colour), at({0.0f, 2.3f, -5.4f}, glm::pi<float>(), {0, 1, 0}));
    m.append_into("main_rotor", box({0.25f, 0.06f, 9.0f}, dark), at(main_hub));
    m.append_into("main_rotor", box({9.0f, 0.06f, 0.25f}, dark), at(main_hub));
    // The blades are thin along X, so this rotor turns about X, while the main rotor, thin along
    // Y, turns about Y.
    m.append_into("tail_rotor", box({0.04f, 1.4f, 0.12f}, dark), at(tail_hub));
    m.append_into("tail_rotor", box({0.04f, 0.12f, 1.4f}, dark), at(tail_hub));

    model.parts.push_back({"body", m.find_submesh("body"), {0.0f, 1.5f, 0.0f}});
    // The pivot is the boom's front end, where it meets the body: -3.4 + 2.1 = -1.3.
    model.parts.push_back({"tail", m.find_submesh("tail"), {0.0f, 1.75f, -1.3f}});
    model.parts.push_back({"main_rotor", m.find_submesh("main_rotor"), main_hub});
    model.parts.push_back({"tail_rotor", m.find_submesh("tail_rotor"), tail_hub});
    return model;
}

MeshData tree(float height) {
    MeshData m;
    // The proportions add up to `height`. For 10 the trunk reaches 3, the lower cone spans 2.7 to
    // 7.7 and the upper one 6 to 10, so the pieces overlap without gaps.
    const float trunk = height * 0.3f;
    const glm::vec4 bark{0.45f, 0.30f, 0.18f, 1.0f}, leaves{0.18f, 0.55f, 0.22f, 1.0f};
    m.append_into("main", cylinder(height * 0.05f, trunk, 6, bark), at({0.0f, trunk * 0.5f, 0.0f}));
    m.append_into("main", cone(height * 0.26f, height * 0.5f, 7, leaves), at({0.0f, trunk + height * 0.22f, 0.0f}));
    // The upper cone is a tenth brighter; the factor of 1 in the last place leaves alpha alone.
    m.append_into("main", cone(height * 0.19f, height * 0.4f, 7, leaves * glm::vec4(1.1f, 1.1f, 1.1f, 1.0f)),
                  at({0.0f, trunk + height * 0.5f, 0.0f}));
    return m;
}

MeshData rock(float radius, unsigned seed) {
    MeshData m = sphere(radius, 4, 7, {0.52f, 0.50f, 0.48f, 1.0f});
    // The jitter is a function of the position, so vertices that faces share move together and
    // the rock stays closed.
    auto hash = [seed](const glm::vec3& p) {
        // Rounding to thousandths gives whole numbers to hash, and equal corners give equal
        // numbers.
        const glm::ivec3 q = glm::ivec3(glm::round(p * 1000.0f));
        // The same seed and radius reproduce the same rock. Seed 0 works too, as the position
        // still varies the result.
        unsigned h = seed * 2654435761u;
        h ^= static_cast<unsigned>(q.x) * 73856093u;
        h ^= static_cast<unsigned>(q.y) * 19349663u;
        h ^= static_cast<unsigned>(q.z) * 83492791u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        // The low 16 bits become a value from 0 to 1, both ends included.
        return static_cast<float>(h & 0xffffu) / 65535.0f;
    };
    // Scales each point by 0.8 to 1.2 and flattens the height to 70%. A hash of 0.5 leaves the
    // factor at exactly 1. The hash reads the point before it is moved, as it must for shared
    // corners to agree.
    for (glm::vec3& p : m.positions) p *= glm::vec3(1.0f, 0.7f, 1.0f) * (0.8f + 0.4f * hash(p));
    // Rest it on y = 0; the level sinks it into the ground as far as it likes.
    float lowest = 0.0f;
    // Starting from 0 is enough, since the sphere is centred on the origin and its lower points
    // stay below zero.
    for (const glm::vec3& p : m.positions) lowest = std::min(lowest, p.y);
    for (glm::vec3& p : m.positions) p.y -= lowest;
    // Flat shading again after the move: every face keeps its own vertices.
    MeshData flat;
    FaceWriter w(flat, "main", {0.52f, 0.50f, 0.48f, 1.0f});
    const std::vector<std::uint32_t>& idx = m.submeshes[0].indices;
    // The sphere's triangles already face outward, so their order is kept. Writing them anew
    // replaces the normals, which the move has made stale.
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3)
        w.face_ccw({m.positions[idx[i]], m.positions[idx[i + 1]], m.positions[idx[i + 2]]});
    return flat;
}

MeshData barrel(const glm::vec4& colour) {
    MeshData m;
    const glm::vec4 band = colour * glm::vec4(0.6f, 0.6f, 0.6f, 1.0f);
    m.append_into("main", cylinder(0.3f, 0.9f, 10, colour), at({0.0f, 0.45f, 0.0f}));
    // The bands are 0.015 wider than the barrel, so their sides stand clear of its surface.
    m.append_into("main", cylinder(0.315f, 0.06f, 10, band), at({0.0f, 0.22f, 0.0f}));
    m.append_into("main", cylinder(0.315f, 0.06f, 10, band), at({0.0f, 0.68f, 0.0f}));
    return m;
}

MeshData traffic_cone() {
    MeshData m;
    const glm::vec4 orange{1.0f, 0.42f, 0.05f, 1.0f}, white_band{0.95f, 0.95f, 0.95f, 1.0f};
    m.append_into("main", box({0.5f, 0.04f, 0.5f}, orange), at({0.0f, 0.02f, 0.0f}));
    // Centred at 0.39, the cone runs from 0.04, the top of the base plate, to 0.74.
    m.append_into("main", cone(0.2f, 0.7f, 10, orange), at({0.0f, 0.39f, 0.0f}));
    // The band is a straight cylinder: at its lower edge, y = 0.35, the cone's radius is about
    // 0.11, so 0.135 clears it all the way up.
    m.append_into("main", cylinder(0.135f, 0.1f, 10, white_band), at({0.0f, 0.4f, 0.0f}));
    return m;
}

MeshData road_segment(float length, float width, int lanes) {
    MeshData m;
    lanes = std::max(lanes, 1);
    const float line = 0.15f, kerb = 0.4f, half = width * 0.5f, dash = 3.0f;
    const glm::vec4 asphalt{0.16f, 0.16f, 0.17f, 1.0f}, paint{0.92f, 0.92f, 0.88f, 1.0f};
    // The lanes share what is left between the two edge lines. A width of 8 with 2 lanes gives
    // -3.85 to 3.85 and lanes of 3.85 each.
    const float x0 = -half + line, x1 = half - line, lane_w = (x1 - x0) / static_cast<float>(lanes);
    // uv.x counts lanes across the asphalt, uv.y is metres along, so shaders and decals can find
    // lanes without knowing the road's width.
    auto lane_uv = [&](float x, float z) { return glm::vec2((x - x0) / lane_w, z); };
    auto strip = [&](FaceWriter& w, float xa, float xb, float za, float zb) {
        // This order, along +Z first and then across to +X, makes the strip face up.
        w.face_ccw({{xa, 0, za}, {xa, 0, zb}, {xb, 0, zb}, {xb, 0, za}},
                   {lane_uv(xa, za), lane_uv(xa, zb), lane_uv(xb, zb), lane_uv(xb, za)});
    };
    // Lane dividers are dashed: paint and bare asphalt take turns in the divider's strip. Everything
    // lies edge to edge in one plane, so nothing fights for depth.
    FaceWriter tarmac(m, "asphalt", asphalt);
    FaceWriter lines(m, "lines", paint);
    for (int lane = 0; lane < lanes; ++lane) {
        // A side that borders a divider gives up half a line, the outer sides do not. In the 8
        // wide, 2 lane case the asphalt runs from -3.85 to -0.075 and from 0.075 to 3.85.
        const float a = x0 + lane_w * static_cast<float>(lane) + (lane > 0 ? line * 0.5f : 0.0f);
        const float b = x0 + lane_w * static_cast<float>(lane + 1) - (lane + 1 < lanes ? line * 0.5f : 0.0f);
        strip(tarmac, a, b, 0.0f, length);
        // There is one divider fewer than there are lanes.
        if (lane + 1 == lanes) break;
        for (float z = 0.0f; z < length; z += dash) {
            // The last piece is cut at the end of the road: a length of 10 gives paint at 0 to 3
            // and 6 to 9, and asphalt at 3 to 6 and 9 to 10.
            const float zb = std::min(z + dash, length);
            const bool painted = static_cast<int>(std::lround(z / dash)) % 2 == 0;
            strip(painted ? lines : tarmac, b, b + line, z, zb);
        }
    }
    for (float x : {-half, half - line})
        lines.face_ccw({{x, 0, 0}, {x, 0, length}, {x + line, 0, length}, {x + line, 0, 0}});

    FaceWriter kerbs(m, "kerbs", {0.75f, 0.75f, 0.75f, 1.0f});
    // Alternating red and white blocks, a metre each, so speed reads at the road's edge.
    for (float side : {-1.0f, 1.0f}) {
        // Kerbs lie outside the asphalt, so the finished segment is 0.8 wider than `width`.
        const float x = side * (half + kerb * 0.5f);
        for (float z = 0.0f; z < length; z += 1.0f) {
            // A length of 10.5 ends in a block of half a metre, so the kerb does not run past the
            // road.
            const float dz = std::min(1.0f, length - z);
            const bool red = static_cast<int>(z) % 2 == 0;
            kerbs.set_colour(red ? glm::vec4(0.8f, 0.1f, 0.1f, 1.0f) : glm::vec4(0.95f, 0.95f, 0.95f, 1.0f));
            box_into(kerbs, {kerb, 0.1f, dz}, {x, 0.05f, z + dz * 0.5f});
        }
    }
    return m;
}

MeshData checkpoint_arch(float width, float height, const glm::vec4& colour) {
    MeshData m;
    const float post = 0.5f;
    const glm::vec4 stripe{0.95f, 0.95f, 0.95f, 1.0f};
    for (float side : {-1.0f, 1.0f}) {
        // Pulling the centre in by half a post puts the outer face at half the width: for a width
        // of 10 the post covers 4.5 to 5.
        m.append_into("main", box({post, height, post}, colour), at({side * (width - post) * 0.5f, height * 0.5f, 0.0f}));
        // The plinths stay inside the arch's width so it fits the road it was sized for.
        m.append_into("main", box({post * 1.6f, 0.2f, post * 1.6f}, stripe), at({side * (width * 0.5f - post * 0.8f), 0.1f, 0.0f}));
    }
    // The beam's top is level with the posts, so the clear height underneath is `height` minus
    // 0.7.
    m.append_into("main", box({width, post * 1.4f, post}, colour), at({0.0f, height - post * 0.7f, 0.0f}));
    // Slightly deeper than the beam, so the stripe shows on both faces.
    m.append_into("main", box({width * 0.8f, post * 0.4f, post * 1.05f}, stripe), at({0.0f, height - post * 0.7f, 0.0f}));
    return m;
}

MeshData finish_banner(float width, float height) {
    MeshData m;
    const float pole = 0.2f, banner_h = 1.2f;
    const glm::vec4 grey{0.6f, 0.6f, 0.62f, 1.0f};
    for (float side : {-1.0f, 1.0f})
        m.append_into("main", cylinder(pole * 0.5f, height, 6, grey), at({side * width * 0.5f, height * 0.5f, 0.0f}));
    // A chequered board, two rows of squares, thin enough to read from both sides.
    const int cols = std::max(2, static_cast<int>(width / (banner_h * 0.5f)));
    const float cell_w = width / static_cast<float>(cols), cell_h = banner_h * 0.5f;
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < cols; ++col) {
            // Adding row and column flips the colour with every step in either direction, which
            // makes the chequers.
            const bool dark = (row + col) % 2 == 0;
            const glm::vec4 c = dark ? glm::vec4(0.05f, 0.05f, 0.05f, 1.0f) : glm::vec4(0.95f, 0.95f, 0.95f, 1.0f);
            // Cells are placed from the left end and down from the top: at a height of 5 the row
            // centres are 4.7 and 4.1.
            const glm::vec3 centre(-width * 0.5f + cell_w * (static_cast<float>(col) + 0.5f),
                                   height - cell_h * (static_cast<float>(row) + 0.5f), 0.0f);
            m.append_into("main", box({cell_w, cell_h, 0.08f}, c), at(centre));
        }
    }
    return m;
}

}  // namespace mesh_builder
}  // namespace engine::render
