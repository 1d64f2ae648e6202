// The mesh of an object: the built-in shapes a MeshFilter makes, shared between filters alike.
#include "engine/render/mesh_filter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>
#include <spdlog/spdlog.h>

#include "engine/core/object.h"
#include "engine/render/mesh_builder.h"

namespace engine::render {

namespace {

// Fields can be set from content or code to anything, so NaN, infinity, zero and negative values
// are replaced by the fallback.
float positive(float v, float fallback) { return std::isfinite(v) && v > 0.0f ? v : fallback; }

// Repairs each axis on its own: a size of (2, 0, NaN) becomes (2, 1, 1).
Vec3 safe_size(const Vec3& s) { return {positive(s.x, 1.0f), positive(s.y, 1.0f), positive(s.z, 1.0f)}; }

// Multiplies the colour into the vertex colours instead of overwriting them, so a multi-coloured
// model keeps its pattern. White changes nothing and returns early, which can leave the colour
// array empty.
void tint_colours(MeshData& mesh, const Vec4& colour) {
    if (colour == Vec4(1.0f)) return;
    // A missing colour array starts as white, so the multiplication below gives exactly the tint.
    if (mesh.colours.size() != mesh.positions.size()) mesh.colours.assign(mesh.positions.size(), Vec4(1.0f));
    for (Vec4& c : mesh.colours) c *= colour;
}

// Goes through MeshData::append rather than scaling the positions in place, because uneven scales
// must also correct the normals.
void scale_mesh(MeshData& mesh, const Vec3& scale) {
    if (scale == Vec3(1.0f)) return;
    MeshData scaled;
    scaled.append(mesh, glm::scale(glm::mat4(1.0f), scale));
    mesh = std::move(scaled);
}

// One part of a composed model as a mesh of its own, drawn about the part's pivot: an object placed
// at the pivot shows the part where the model has it, and turning the object turns it about its joint.
MeshData model_part(const Model& model, const std::string& part, bool& found) {
    MeshData out;
    const ModelPart* p = model.part(part);
    // Written on every path, so the caller can tell a missing part from a mesh that merely came
    // out empty.
    found = p && p->submesh >= 0 && p->submesh < static_cast<int>(model.mesh.submeshes.size());
    if (!found) return out;
    MeshData only = model.mesh;
    only.submeshes = {model.mesh.submeshes[static_cast<size_t>(p->submesh)]};
    // Drop the vertices no longer used, so part meshes stay small.
    std::vector<int> remap(only.positions.size(), -1);
    const SubMesh& sm = only.submeshes.front();
    SubMesh dst{sm.name, {}};
    for (uint32_t i : sm.indices) {
        // remap holds each old vertex's new index, or -1 until it is first used. Indices 7, 9, 7
        // copy two vertices and become 0, 1, 0, so shared vertices stay shared.
        if (remap[i] < 0) {
            remap[i] = static_cast<int>(out.positions.size());
            // Moves the joint to the origin: with a pivot at y 1.5, a vertex at y 1.8 ends up at y
            // 0.3.
            out.positions.push_back(only.positions[i] - p->pivot);
            // Optional arrays are copied only when the model has them, which keeps each one either
            // empty or parallel to positions.
            if (!only.normals.empty()) out.normals.push_back(only.normals[i]);
            if (!only.uvs.empty()) out.uvs.push_back(only.uvs[i]);
            if (!only.colours.empty()) out.colours.push_back(only.colours[i]);
        }
        dst.indices.push_back(static_cast<uint32_t>(remap[i]));
    }
    out.submeshes.push_back(std::move(dst));
    return out;
}

}  // namespace

// Built once, on the first call. A name added here also needs a branch in build_shape, or content
// using it would load and then be drawn as a box.
const std::vector<std::string>& known_shapes() {
    static const std::vector<std::string> names{
        "box", "wedge", "cylinder", "cone", "sphere", "capsule", "plane", "torus", "tree", "rock", "barrel",
        "traffic_cone", "road", "checkpoint_arch", "finish_banner", "car_wheel", "car:body", "car:cabin",
        "person:head", "person:torso", "person:arm_l", "person:arm_r", "person:leg_l", "person:leg_r",
        "helicopter:body", "helicopter:tail", "helicopter:main_rotor", "helicopter:tail_rotor"};
    return names;
}

bool is_known_shape(const std::string& shape) {
    const auto& names = known_shapes();
    return std::find(names.begin(), names.end(), shape) != names.end();
}

std::string known_shapes_list() {
    std::string out;
    for (const std::string& n : known_shapes()) out += (out.empty() ? "" : ", ") + n;
    return out;
}

MeshData build_shape(const std::string& shape, const Vec3& size_in, const Vec4& colour, int seed, bool* known) {
    namespace mb = mesh_builder;
    const Vec3 size = safe_size(size_in);
    bool ok = true;
    MeshData mesh;
    // Primitives take their extents from `size`; the fixed models take it as a scale (1 = natural size).
    bool scale_after = false;
    if (shape == "box") {
        mesh = mb::box(size, colour);
    } else if (shape == "wedge") {
        mesh = mb::wedge(size, colour);
    } else if (shape == "cylinder") {
        mesh = mb::cylinder(size.x * 0.5f, size.y, 16, colour);
    } else if (shape == "cone") {
        mesh = mb::cone(size.x * 0.5f, size.y, 16, colour);
    } else if (shape == "sphere") {
        mesh = mb::sphere(size.x * 0.5f, 8, 12, colour);
    } else if (shape == "capsule") {
        // The height is raised to at least the diameter, since the two round caps alone take that
        // much: size x 2, y 1 gives radius 1 and height 2.
        mesh = mb::capsule(size.x * 0.5f, std::max(size.y, size.x), 6, 12, colour);
    } else if (shape == "plane") {
        mesh = mb::plane({size.x, size.z}, 1, 1, colour);
    } else if (shape == "torus") {
        // Outer diameter x, tube thickness y.
        const float tube = std::min(size.y * 0.5f, size.x * 0.25f);
        // Ring radius plus tube is half of x, so the outer diameter holds. Capping the tube at a
        // quarter of x keeps the ring radius from falling below it: size (1, 1, 1) gives 0.25 for
        // both.
        mesh = mb::torus(size.x * 0.5f - tube, tube, 16, 8, colour);
    } else if (shape == "road") {
        mesh = mb::road_segment(size.z, size.x, 2);
        tint_colours(mesh, colour);
    } else if (shape == "checkpoint_arch") {
        // White is the default colour and counts as "none chosen" here, giving the arch its blue.
        // RenderSystem::mesh_for therefore keeps arches out of its white-mesh-plus-tint path.
        mesh = mb::checkpoint_arch(10.0f * size.x, 5.0f * size.y, colour == Vec4(1.0f) ? Vec4(0.10f, 0.65f, 0.95f, 1.0f) : colour);
    } else if (shape == "finish_banner") {
        mesh = mb::finish_banner(10.0f * size.x, 5.0f * size.y);
        tint_colours(mesh, colour);
    } else {
        scale_after = true;
        if (shape == "tree") mesh = mb::tree();
        else if (shape == "rock") mesh = mb::rock(1.0f, static_cast<unsigned>(seed));
        else if (shape == "barrel") mesh = mb::barrel();
        else if (shape == "traffic_cone") mesh = mb::traffic_cone();
        else if (shape == "car_wheel") mesh = mb::car_wheel();
        else if (auto colon = shape.find(':'); colon != std::string::npos) {
            // Splits at the first colon: "person:arm_l" becomes model "person" and part "arm_l".
            // An unknown model leaves `found` false, just like an unknown part.
            const std::string model = shape.substr(0, colon), part = shape.substr(colon + 1);
            bool found = false;
            if (model == "car") mesh = model_part(mb::car(), part, found);
            else if (model == "person") mesh = model_part(mb::person(), part, found);
            else if (model == "helicopter") mesh = model_part(mb::helicopter(), part, found);
            ok = found;
        } else {
            ok = false;
        }
        if (ok) tint_colours(mesh, colour);
    }
    // The fallback box already takes its extents and colour here, so it skips both the tint and
    // the scaling.
    if (!ok) mesh = mb::box(size, colour);
    else if (scale_after) scale_mesh(mesh, size);
    if (known) *known = ok;
    return mesh;
}

namespace {

// Built shapes are shared: two filters with the same shape, size, colour and seed hold one mesh.
using ShapeKey = std::tuple<std::string, float, float, float, float, float, float, float, int>;

// The cache holds weak pointers, so a mesh is freed once the last holder drops it and is rebuilt
// on the next request. The seed counts only for rocks; other shapes use 0 and share whatever their
// seed.
std::shared_ptr<MeshData> shared_shape(const MeshFilter& filter, bool& known) {
    static std::mutex mutex;
    static std::map<ShapeKey, std::pair<std::weak_ptr<MeshData>, bool>> cache;
    const ShapeKey key{filter.shape, filter.size.x, filter.size.y, filter.size.z, filter.colour.r,
                       filter.colour.g, filter.colour.b, filter.colour.a, filter.shape == "rock" ? filter.seed : 0};
    // Held through the build as well, so two threads asking for the same key cannot each build a
    // mesh.
    std::lock_guard lock(mutex);
    auto& slot = cache[key];
    if (auto live = slot.first.lock()) {
        // The flag is kept beside the mesh so that a second filter with the same unknown shape
        // still learns of it.
        known = slot.second;
        return live;
    }
    auto mesh = std::make_shared<MeshData>(build_shape(filter.shape, filter.size, filter.colour, filter.seed, &known));
    slot = {mesh, known};
    // Expired entries are swept only once the map is large. The entry just filled survives,
    // because `mesh` still holds it.
    if (cache.size() > 4096)
        std::erase_if(cache, [](const auto& kv) { return kv.second.first.expired(); });
    return mesh;
}

}  // namespace

const MeshData& MeshFilter::mesh() const {
    // The public fields can change at any time, so they are compared with the values last built
    // for. A custom mesh skips that comparison.
    if (!mesh_ || (!custom_ && built_for_ != std::tie(shape, size, colour, seed))) {
        bool known = true;
        mesh_ = shared_shape(*this, known);
        built_for_ = {shape, size, colour, seed};
        ++revision_;
        if (!known) faults_.report(*this, "field 'shape': unknown shape \"" + shape + "\", drawing a box");
    }
    return *mesh_;
}

std::shared_ptr<const MeshData> MeshFilter::shared_mesh() const {
    // Called for its side effect: it builds or refreshes mesh_ before the pointer is handed out.
    mesh();
    return mesh_;
}

void MeshFilter::set_mesh(MeshData mesh) {
    // Allocates a new object, so holders of the earlier pointer keep their data and caches keyed
    // by address see a different mesh. From then on, changes to shape, size, colour or seed no
    // longer rebuild it.
    mesh_ = std::make_shared<MeshData>(std::move(mesh));
    custom_ = true;
    ++revision_;
}

}  // namespace engine::render
