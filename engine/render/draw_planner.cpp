// Culling, sorting and instancing of draw items, and the shadow box around the camera.
#include "engine/render/draw_planner.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <spdlog/spdlog.h>

namespace engine::render {
namespace {

// Planes of a view-projection's frustum (Gribb and Hartmann), normals pointing inwards.
std::array<glm::vec4, 6> frustum_planes(const glm::mat4& m) {
    // GLM stores columns, so after the transpose t[i] is row i of m. A clip coordinate is a row
    // dotted with the point, so the clip rule -w <= x becomes (t[3] + t[0]) dotted with the point
    // >= 0, and x <= w becomes t[3] - t[0].
    const glm::mat4 t = glm::transpose(m);
    std::array<glm::vec4, 6> p = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    // The whole vec4 is divided by the length of its normal part, which makes the plane equation a
    // true distance. sphere_visible relies on this when it compares the result with a radius.
    for (glm::vec4& plane : p) plane /= glm::length(glm::vec3(plane));
    return p;
}

// Rejects a sphere only when it lies wholly behind one plane. A sphere just outside a corner can
// still pass, which costs a needless draw but never loses a visible item.
bool sphere_visible(const std::array<glm::vec4, 6>& planes, const glm::vec3& c, float r) {
    for (const glm::vec4& p : planes)
        if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    return true;
}

// Draw order of the kinds: opaque first, water blended over them last.
int kind_rank(Material::Kind k) {
    switch (k) {
        case Material::Lit: return 0;
        case Material::Road: return 1;
        case Material::Emissive: return 2;
        case Material::Unlit: return 3;
        case Material::Water: return 4;
    }
    // A value outside the enum sorts after water instead of leaving the rank undefined.
    return 5;
}

// NaN makes comparisons false, so an item with a broken matrix would pass sphere_visible as if it
// were in view; collect drops it with this check first.
bool finite(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

}  // namespace

glm::mat4 fit_shadow_box(const Camera& camera, const DirectionalLight& light, float aspect, int map_size) {
    Camera near_view = camera;
    // Shadows cover only the near slice of the view, since a shorter slice gives finer texels.
    // Twice the near plane is the lower limit, so that a tiny shadow_distance does not collapse
    // the slice. With the defaults this is min(500, max(80, 0.2)) = 80.
    near_view.far_plane = std::min(camera.far_plane, std::max(light.shadow_distance, camera.near_plane * 2.0f));
    const glm::mat4 inv = glm::inverse(near_view.projection(aspect) * near_view.view());
    std::array<glm::vec3, 8> corners;
    glm::vec3 centre(0.0f);
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i pick the sign of x, y and z, so the loop visits each corner of
        // the clip cube once: i = 5 gives (1, -1, 1).
        const glm::vec4 ndc((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f, 1.0f);
        const glm::vec4 w = inv * ndc;
        corners[static_cast<std::size_t>(i)] = glm::vec3(w) / w.w;
        centre += corners[static_cast<std::size_t>(i)];
    }
    centre /= 8.0f;
    // A sphere around the slice keeps the box the same size however the camera turns, which
    // together with snapping to texels stops shadow edges from crawling.
    float radius = 0.0f;
    for (const glm::vec3& c : corners) radius = std::max(radius, glm::length(c - centre));
    // Rounding up to a whole unit absorbs small float differences between frames, which would
    // otherwise change the texel size and undo the snapping below.
    radius = std::ceil(radius);

    // A zero direction cannot be normalised without producing NaN, so such a light shines straight
    // down.
    glm::vec3 dir = glm::dot(light.direction, light.direction) > 1e-12f ? glm::normalize(light.direction)
                                                                        : glm::vec3(0.0f, -1.0f, 0.0f);
    // lookAt breaks down when the up vector is parallel to the view direction, so a nearly
    // vertical light takes Z as up.
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    // The eye sits at the origin, so this only rotates. The texel grid is therefore fixed in the
    // world and does not move with the camera.
    const glm::mat4 rotation = glm::lookAt(glm::vec3(0.0f), dir, up);
    glm::vec3 light_centre = glm::vec3(rotation * glm::vec4(centre, 1.0f));
    // World size of one shadow texel: a radius of 50 on a 2048 map gives 100 / 2048, about 0.049
    // units.
    const float texel = 2.0f * radius / static_cast<float>(std::max(map_size, 1));
    // The centre moves in whole texels across the map: with a texel of 0.05, x = 1.23 becomes
    // 1.20. Depth is left alone, as it does not shift the grid.
    light_centre.x = std::floor(light_centre.x / texel) * texel;
    light_centre.y = std::floor(light_centre.y / texel) * texel;
    const glm::vec3 snapped = glm::vec3(glm::inverse(rotation) * glm::vec4(light_centre, 1.0f));

    // Casters up to this far towards the light (tall props, a helicopter) still throw shadows in.
    const float behind = 100.0f;
    const glm::mat4 view = glm::lookAt(snapped - dir * (radius + behind), snapped, up);
    // The eye stands radius + behind away from the centre, so the sphere spans depths from behind
    // to 2 * radius + behind, and the near part of the box is left for casters outside the slice.
    const glm::mat4 proj = glm::ortho(-radius, radius, -radius, radius, 0.0f, 2.0f * radius + behind);
    return proj * view;
}

// Filters the items into entries_, sorts them by key, then turns each run of equal keys into one
// batch in `out`. Both passes append to the same plan.instances, so a batch's first_instance
// counts across both.
void DrawPlanner::collect(const FrameData& frame, const MeshRegistry& meshes, const glm::mat4& view_projection,
                          bool shadow_pass, DrawPlan& plan, std::vector<Batch>& out) {
    const auto planes = frustum_planes(view_projection);
    entries_.clear();
    for (std::uint32_t i = 0; i < frame.items.size(); ++i) {
        const DrawItem& item = frame.items[i];
        if (shadow_pass && item.material.kind != Material::Lit && item.material.kind != Material::Emissive) continue;
        const MeshRecord* mesh = meshes.find(item.mesh);
        const bool bad_submesh = mesh && (item.submesh < -1 || item.submesh >= static_cast<int>(mesh->submeshes.size()));
        if (!mesh || bad_submesh || !finite(item.model)) {
            // Skipped and culled items are counted in the main pass only; the shadow pass visits
            // the same items and would count them twice.
            if (!shadow_pass) {
                ++plan.stats.skipped;
                // Once per bad mesh and sub-mesh, not once per frame.
                const std::uint64_t what = (static_cast<std::uint64_t>(item.mesh.value) << 32) |
                                           static_cast<std::uint32_t>(item.submesh);
                // The set is capped at 1024 pairs so that a stream of bad ids cannot grow it
                // forever; later ones are still counted, just not logged.
                if (reported_.size() < 1024 && reported_.insert(what).second) {
                    spdlog::warn("render: item {} skipped: {}", i,
                                 !mesh ? "unknown mesh " + std::to_string(item.mesh.value)
                                 : bad_submesh ? "no sub-mesh " + std::to_string(item.submesh)
                                               : std::string("model matrix is not finite"));
                }
            }
            continue;
        }
        const Bounds& b = item.submesh < 0 ? mesh->bounds : mesh->submeshes[static_cast<std::size_t>(item.submesh)].bounds;
        const glm::vec3 centre = glm::vec3(item.model * glm::vec4(b.centre(), 1.0f));
        // The longest axis is used so that the sphere still covers an unevenly scaled mesh: scales
        // of 1, 3 and 2 give 3.
        const float scale = std::max({glm::length(glm::vec3(item.model[0])), glm::length(glm::vec3(item.model[1])),
                                      glm::length(glm::vec3(item.model[2]))});
        const float radius = b.radius() * scale;
        bool visible = sphere_visible(planes, centre, radius);
        if (visible && !shadow_pass && plan.depth_clamp) {
            const float distance = glm::length(centre - frame.camera.position);
            // Applies to shapes wholly beyond the far distance. With a far plane of 500 and a
            // shape 800 away, a radius of 5 is dropped (5 < 8) and a radius of 10 is kept.
            if (distance - radius > frame.camera.far_plane && radius < far_min_size * distance) visible = false;
        }
        if (!visible) {
            if (!shadow_pass) ++plan.stats.culled;
            continue;
        }
        // Sort key: kind, mesh, sub-mesh; equal keys end up in one instanced draw.
        const auto sub = static_cast<std::uint64_t>(item.submesh + 1) & 0xffffu;
        // The rank fills the top byte, the mesh id the bits from 16 up and the sub-mesh the low
        // 16, with -1 stored as 0. Rank 1, mesh 3, sub-mesh 0 gives 0x0100000000030001.
        const std::uint64_t key = (static_cast<std::uint64_t>(kind_rank(item.material.kind)) << 56) |
                                  (static_cast<std::uint64_t>(item.mesh.value) << 16) | sub;
        entries_.push_back({key, i});
    }
    // Stable, so items with equal keys keep the order in which the caller listed them.
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });

    for (std::size_t e = 0; e < entries_.size(); ++e) {
        const DrawItem& item = frame.items[entries_[e].item];
        // A key that differs from the previous one opens a batch, so keys A A B give batches of 2
        // and 1 instances.
        if (e == 0 || entries_[e].key != entries_[e - 1].key) {
            // Needs no null check: only items whose mesh was found above reach entries_.
            const MeshRecord* mesh = meshes.find(item.mesh);
            Batch batch;
            batch.mesh = item.mesh;
            batch.kind = item.material.kind;
            if (item.submesh < 0) {
                batch.index_count = mesh->index_count;
            } else {
                const SubMeshRange& range = mesh->submeshes[static_cast<std::size_t>(item.submesh)];
                batch.first_index = range.first_index;
                batch.index_count = range.index_count;
            }
            batch.first_instance = static_cast<std::uint32_t>(plan.instances.size());
            out.push_back(batch);
        }
        // Instances are appended in entry order, which keeps each batch's range contiguous.
        plan.instances.push_back({item.model, item.material.tint, glm::vec4(item.material.shininess, 0.0f, 0.0f, 0.0f)});
        ++out.back().instance_count;
    }
}

void DrawPlanner::build(const FrameData& frame, const MeshRegistry& meshes, float aspect, DrawPlan& plan) {
    // Cleared here and not in collect, because collect runs twice per frame and the second run
    // must keep the first one's instances.
    plan.instances.clear();
    plan.main.clear();
    plan.shadow.clear();
    plan.particle_order.clear();
    plan.depth_clamp = false;
    plan.stats = RenderStats{};

    plan.view = frame.camera.view();
    plan.projection = frame.camera.projection(aspect);
    const bool fog_full_at_far = frame.fog.end > frame.fog.start && frame.fog.end <= frame.camera.far_plane;
    plan.depth_clamp = fog_full_at_far;
    if (fog_full_at_far) {
        Camera reach = frame.camera;
        // The longer far plane serves culling only; plan.projection keeps the camera's own. A far
        // plane of 500 lets shapes through up to 2000.
        reach.far_plane = frame.camera.far_plane * far_reach;
        collect(frame, meshes, reach.projection(aspect) * plan.view, false, plan, plan.main);
    } else {
        collect(frame, meshes, plan.projection * plan.view, false, plan, plan.main);
    }
    if (frame.light.shadows) {
        plan.light_view_projection = fit_shadow_box(frame.camera, frame.light, aspect, shadow_texels_);
        collect(frame, meshes, plan.light_view_projection, true, plan, plan.shadow);
    }

    // Alpha-blended particles must be drawn far to near; additive ones do not care, so one order
    // serves both in a single draw.
    plan.particle_order.resize(frame.particles.size());
    for (std::uint32_t i = 0; i < plan.particle_order.size(); ++i) plan.particle_order[i] = i;
    const glm::vec3 eye = frame.camera.position;
    // Squared distance sorts the same way as distance and saves the square root.
    auto dist = [&](std::uint32_t i) {
        const glm::vec3 d = frame.particles[i].position - eye;
        return glm::dot(d, d);
    };
    std::sort(plan.particle_order.begin(), plan.particle_order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return dist(a) > dist(b); });

    RenderStats& s = plan.stats;
    s.draw_calls = 1;  // the sky
    s.triangles = 1;
    s.batches = static_cast<int>(plan.main.size());
    s.shadow_draw_calls = static_cast<int>(plan.shadow.size());
    for (const Batch& b : plan.main) {
        // Widened to 64 bits before multiplying, so many instances of a large mesh do not
        // overflow.
        s.triangles += static_cast<std::int64_t>(b.index_count / 3) * b.instance_count;
        s.instances += static_cast<int>(b.instance_count);
    }
    for (const Batch& b : plan.shadow) s.shadow_triangles += static_cast<std::int64_t>(b.index_count / 3) * b.instance_count;
    s.particles = static_cast<int>(frame.particles.size());
    for (const TrailStrip& t : frame.trails)
        if (t.points.size() >= 2) s.trail_segments += static_cast<int>(t.points.size() - 1);
    // Each particle and each trail segment is a quad of two triangles; a trail of 5 points has 4
    // segments and adds 8.
    s.triangles += 2 * static_cast<std::int64_t>(s.particles) + 2 * static_cast<std::int64_t>(s.trail_segments);
    // All particles share one draw and all trails another, however many there are.
    s.draw_calls += s.batches + s.shadow_draw_calls + (s.particles > 0 ? 1 : 0) + (s.trail_segments > 0 ? 1 : 0);
}

}  // namespace engine::render
