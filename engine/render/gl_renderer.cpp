// Draws a planned frame with OpenGL: shadow pass, sky, instanced batches, trails, particles.
#include "engine/render/gl_renderer.h"

#include <chrono>
#include <cstddef>

#include <glm/gtc/matrix_transform.hpp>
#include <spdlog/spdlog.h>

#include "engine/render/gl.h"
#include "engine/render/png_writer.h"
#include "engine/render/render_target.h"
#include "engine/render/shaders.h"

namespace engine::render {
namespace {

constexpr int vertex_floats = 12;  // position 3, normal 3, uv 2, colour 4
// These counts set the stride of the attribute pointers in init and must match the floats that
// draw_particles and draw_trails append per element.
constexpr int particle_floats = 10;  // position 3, size 1, colour 4, rotation 1, additive 1
constexpr int trail_floats = 7;  // position 3, premultiplied colour 4

// With a buffer bound, GL reads its pointer arguments as byte offsets into that buffer.
const void* offset(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }

// Points against the light's travel. A zero direction gives straight up, which matches the
// downward fallback in fit_shadow_box.
glm::vec3 to_light(const DirectionalLight& light) {
    return glm::dot(light.direction, light.direction) > 1e-12f ? -glm::normalize(light.direction)
                                                               : glm::vec3(0.0f, 1.0f, 0.0f);
}

}  // namespace

// Needs a current GL context. If init fails, the half-built renderer is destroyed on return and
// the caller finds the reason in `error`.
std::unique_ptr<GlRenderer> GlRenderer::create(int width, int height, std::string& error) {
    std::unique_ptr<GlRenderer> r(new GlRenderer());
    r->resize(width, height);
    if (!r->init(error)) return nullptr;
    return r;
}

bool GlRenderer::init(std::string& error) {
    // The chain stops at the first program that fails to build, so `error` describes that one.
    if (!scene_.build("scene", shaders::scene_vertex, shaders::scene_fragment, error) ||
        !depth_.build("shadow depth", shaders::depth_vertex, shaders::depth_fragment, error) ||
        !sky_.build("sky", shaders::sky_vertex, shaders::sky_fragment, error) ||
        !particle_.build("particles", shaders::particle_vertex, shaders::particle_fragment, error) ||
        !trail_.build("trails", shaders::trail_vertex, shaders::trail_fragment, error))
        return false;

    glGenBuffers(1, &instance_buffer_);
    // The core profile refuses to draw with no vertex array bound, even when the shader reads no
    // attributes; draw_sky binds this one.
    glGenVertexArrays(1, &empty_vao_);
    const auto* gl_renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString may return null, which must not reach the std::string constructor.
    const std::string device = gl_renderer ? gl_renderer : "";
    // These are the names Mesa's software rasterisers report. The size has to be chosen before
    // ensure_shadow_map first runs, as the texture is allocated once.
    if (device.find("llvmpipe") != std::string::npos || device.find("softpipe") != std::string::npos ||
        device.find("swrast") != std::string::npos) {
        planner_.set_shadow_map_texels(DrawPlanner::software_shadow_map_size);
    }

    // Particles: a unit quad per instance.
    const float quad[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glGenVertexArrays(1, &particle_vao_);
    glBindVertexArray(particle_vao_);
    glGenBuffers(1, &particle_quad_);
    glBindBuffer(GL_ARRAY_BUFFER, particle_quad_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &particle_buffer_);
    // glVertexAttribPointer records whichever buffer is bound at the call. Attribute 0 therefore
    // stays on the quad while attributes 1 to 3 read from this buffer.
    glBindBuffer(GL_ARRAY_BUFFER, particle_buffer_);
    const GLsizei ps = particle_floats * sizeof(float);
    glEnableVertexAttribArray(1);
    // The ten floats are split into position with size at float 0, colour at float 4, and rotation
    // with the additive flag at float 8.
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, ps, offset(0));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, ps, offset(4 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, ps, offset(8 * sizeof(float)));
    // A divisor of 1 advances these once per particle; attribute 0 keeps stepping through the
    // quad's six corners.
    for (unsigned a = 1; a <= 3; ++a) glVertexAttribDivisor(a, 1);

    glGenVertexArrays(1, &trail_vao_);
    glBindVertexArray(trail_vao_);
    glGenBuffers(1, &trail_buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, trail_buffer_);
    const GLsizei ts = trail_floats * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, ts, offset(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, ts, offset(3 * sizeof(float)));
    glBindVertexArray(0);

#if !HR_GLES
    // Three queries are used in turn, so a result can be fetched while newer frames are still
    // being timed.
    glGenQueries(3, timer_queries_);
#endif
    const GLenum gl_error = glGetError();
    if (gl_error != GL_NO_ERROR) {
        error = "OpenGL error " + std::to_string(gl_error) + " while setting up the renderer";
        return false;
    }
    return true;
}

// The GL context must still be current here. It also runs after a failed init, when some names are
// still 0; the buffer and vertex array deletes ignore zeros.
GlRenderer::~GlRenderer() {
    for (auto& [id, m] : gpu_meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vertices);
        glDeleteBuffers(1, &m.indices);
    }
    const unsigned buffers[] = {instance_buffer_, particle_quad_, particle_buffer_, trail_buffer_};
    glDeleteBuffers(4, buffers);
    const unsigned arrays[] = {empty_vao_, particle_vao_, trail_vao_};
    glDeleteVertexArrays(3, arrays);
    if (shadow_fbo_) glDeleteFramebuffers(1, &shadow_fbo_);
    if (shadow_map_) glDeleteTextures(1, &shadow_map_);
#if !HR_GLES
    if (timer_queries_[0]) glDeleteQueries(3, timer_queries_);
#endif
}

// The registry takes the mesh first and issues the id; a refused mesh returns an invalid id before
// any GL object is made. On success meshes_ and gpu_meshes_ both hold the id, and the draw calls
// depend on that.
MeshId GlRenderer::upload(const MeshData& mesh) {
    std::string error;
    const MeshId id = meshes_.add(mesh, error);
    if (!id.valid()) {
        spdlog::error("render: mesh upload refused: {}", error);
        return id;
    }
    // Works on a copy because the loop below reads a normal, a uv and a colour for every position,
    // and the caller's mesh is const.
    MeshData full = mesh;
    full.fill_defaults();
    std::vector<float> vertices;
    vertices.reserve(full.positions.size() * vertex_floats);
    for (std::size_t i = 0; i < full.positions.size(); ++i) {
        const glm::vec3 &p = full.positions[i], &n = full.normals[i];
        const glm::vec2& uv = full.uvs[i];
        const glm::vec4& c = full.colours[i];
        vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
    }
    std::vector<std::uint32_t> indices;
    // The sub-meshes' indices are joined in order into one buffer. Batch::first_index counts from
    // the start of it, so the order must agree with the registry's ranges.
    for (const SubMesh& s : full.submeshes) indices.insert(indices.end(), s.indices.begin(), s.indices.end());

    GpuMesh g;
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, g.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &g.indices);
    // The element buffer binding is stored in the vertex array, so it is made while g.vao is bound
    // and is not undone before that is unbound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = vertex_floats * sizeof(float);
    const int sizes[] = {3, 3, 2, 4};
    std::size_t at = 0;
    // `at` runs through 0, 3, 6 and 8 floats, so the attributes start at bytes 0, 12, 24 and 32 of
    // each vertex.
    for (unsigned a = 0; a < 4; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, offset(at * sizeof(float)));
        at += static_cast<std::size_t>(sizes[a]);
    }
    // Instance attributes come from the shared instance buffer; their offsets are set per batch.
    for (unsigned a = 4; a <= 9; ++a) {
        glEnableVertexAttribArray(a);
        // Attributes 4 to 7 are the columns of the model matrix, 8 is the tint and 9 the params,
        // each advancing once per instance.
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    gpu_meshes_.emplace(id.value, g);
    return id;
}

// An unknown id is ignored. The mesh leaves both maps together: if the registry kept it, the
// planner would still emit batches whose lookup in gpu_meshes_ throws.
void GlRenderer::release(MeshId id) {
    const auto it = gpu_meshes_.find(id.value);
    if (it == gpu_meshes_.end()) return;
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vertices);
    glDeleteBuffers(1, &it->second.indices);
    gpu_meshes_.erase(it);
    meshes_.remove(id);
}

bool GlRenderer::has_mesh(MeshId id) const { return meshes_.find(id) != nullptr; }

void GlRenderer::resize(int width, int height) {
    // At least 1 each way, so that a minimised window does not make render divide by zero for the
    // aspect ratio.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
}

// The pointer is kept and not owned. It is read by every render and save_png, so the target has to
// live until another, or null for the default framebuffer, is set.
void GlRenderer::set_target(RenderTarget* target) { target_ = target; }

void GlRenderer::point_instances(std::uint32_t first_instance) const {
    // GLES 3.0 has no base-instance draws, so each batch re-points the instance attributes.
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer_);
    // The mesh's vertex array must already be bound, since the pointers are recorded in it. With
    // 96 bytes per instance, first_instance 10 starts at byte 960, with the tint 64 bytes and the
    // params 80 bytes further on.
    const GLsizei stride = sizeof(InstanceData);
    const std::size_t base = static_cast<std::size_t>(first_instance) * sizeof(InstanceData);
    for (unsigned c = 0; c < 4; ++c)
        glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, stride, offset(base + c * sizeof(glm::vec4)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, offset(base + offsetof(InstanceData, tint)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, offset(base + offsetof(InstanceData, params)));
}

void GlRenderer::render(const FrameData& frame) {
    const auto start = std::chrono::steady_clock::now();
    const int w = target_ ? target_->width() : width_;
    const int h = target_ ? target_->height() : height_;
    // Planning comes first because the upload and all the passes below read plan_.
    planner_.build(frame, meshes_, static_cast<float>(w) / static_cast<float>(h), plan_);

#if !HR_GLES
    glBeginQuery(GL_TIME_ELAPSED, timer_queries_[timer_frame_ % 3]);
#endif
    // One upload for the frame: orphan the old store so the driver need not wait for last frame.
    const std::size_t bytes = plan_.instances.size() * sizeof(InstanceData);
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer_);
    // Grows to at least double, so a slowly rising count does not resize every frame: from 1000
    // bytes, a need of 1100 gives 2000 and a need of 5000 gives 5000.
    if (bytes > instance_capacity_) instance_capacity_ = std::max(bytes, instance_capacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity_), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), plan_.instances.data());

    // The state is set in full each frame, as other code drawing in the same context may have
    // changed it.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // The scissor box and the depth mask also limit glClear, so both are reset before the clears
    // below.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    // Nothing in view casts a shadow (the start screen, a menu): no shadow map is needed yet.
    const bool shadows = frame.light.shadows && !plan_.shadow.empty() && ensure_shadow_map();
    if (shadows) draw_shadow_map();

    // Bound after the shadow pass, which leaves its own framebuffer and viewport in place.
    glBindFramebuffer(GL_FRAMEBUFFER, target_ ? target_->framebuffer() : 0);
    glViewport(0, 0, w, h);
    const glm::vec4& cc = frame.camera.clear_colour;
    glClearColor(cc.r, cc.g, cc.b, cc.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The sky goes first and leaves the depth buffer untouched, so everything drawn later covers
    // it.
    draw_sky(frame);
#if !HR_GLES
    // Desktop GL only; on GLES (no depth clamp in the core) the skyline is sliced at the far plane.
    if (plan_.depth_clamp) glEnable(GL_DEPTH_CLAMP);
#endif
    draw_meshes(frame);
#if !HR_GLES
    glDisable(GL_DEPTH_CLAMP);
#endif
    // Trails and particles come after the meshes: they are tested against the meshes' depth but
    // write none of their own.
    draw_trails(frame);
    draw_particles(frame);

    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
#if !HR_GLES
    glEndQuery(GL_TIME_ELAPSED);
    // Incremented before the read, so that timer_frame_ % 3 names the oldest query, the one the
    // next frame will reuse.
    ++timer_frame_;
    read_gpu_timer();
#endif
    rendered_ = true;
    plan_.stats.gpu_ms = last_gpu_ms_;
    // Covers planning and the issuing of GL calls, not the time the GPU takes to finish them.
    plan_.stats.cpu_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void GlRenderer::read_gpu_timer() {
#if !HR_GLES
    // The query of two frames ago is usually ready; never wait for one.
    if (timer_frame_ < 3) return;
    // After frames 0, 1 and 2 the counter is 3, so slot 0 is read, just before frame 3 starts it
    // again.
    const unsigned q = timer_queries_[timer_frame_ % 3];
    GLint ready = 0;
    glGetQueryObjectiv(q, GL_QUERY_RESULT_AVAILABLE, &ready);
    // A late result is given up, as the next frame reuses its slot; last_gpu_ms_ keeps the
    // previous value.
    if (!ready) return;
    GLuint64 ns = 0;
    glGetQueryObjectui64v(q, GL_QUERY_RESULT, &ns);
    last_gpu_ms_ = static_cast<double>(ns) / 1e6;
#endif
}

// Made when a frame first asks for shadows: the start screen and the menus never pay for the
// depth texture (16 MB on a software driver).
bool GlRenderer::ensure_shadow_map() {
    // A non-zero framebuffer marks the map as made, so later frames return here.
    if (shadow_fbo_) return true;
    // A failure is remembered, so the attempt and its error message are not repeated every frame.
    if (shadow_map_failed_) return false;
    // The texture keeps this size for good, while draw_shadow_map asks the planner again for its
    // viewport. The planner's size must therefore not change once the map exists.
    const int size = planner_.shadow_map_texels();
    glGenTextures(1, &shadow_map_);
    glBindTexture(GL_TEXTURE_2D, shadow_map_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // Linear filtering on a comparison sampler gives a 2x2 blend per tap, softening the PCF further.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // In compare mode a lookup returns the result of testing a reference depth against the stored
    // one, here passing when the reference is nearer or equal, instead of the depth itself.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadow_fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_map_, 0);
    // The framebuffer has depth only. Desktop GL can report it incomplete while a draw or read
    // buffer still names a missing colour attachment.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        spdlog::error("render: shadow map framebuffer incomplete (status {}); drawing without shadows", status);
        shadow_map_failed_ = true;
        glDeleteFramebuffers(1, &shadow_fbo_);
        glDeleteTextures(1, &shadow_map_);
        // Zeroed so that the destructor does not delete them again and draw_meshes sees that there
        // is no map.
        shadow_fbo_ = shadow_map_ = 0;
        return false;
    }
    return true;

}

// Expects ensure_shadow_map to have succeeded and this frame's instances to be uploaded already.
void GlRenderer::draw_shadow_map() {
    const int size = planner_.shadow_map_texels();
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
    glViewport(0, 0, size, size);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // A coarser map covers more depth per texel: the bias grows with the texel to keep acne off.
    const float coarser = static_cast<float>(DrawPlanner::shadow_map_size) / static_cast<float>(size);
    // A 2048 map gives offsets of 1.5 and 3; a 1024 map has coarser = 2 and gives 3 and 6.
    glPolygonOffset(1.5f * coarser, 3.0f * coarser);
    depth_.use();
    depth_.set("u_light_view_projection", plan_.light_view_projection);
    for (const Batch& b : plan_.shadow) {
        // at() throws for an unknown id, which cannot happen while upload and release keep both
        // mesh maps in step.
        glBindVertexArray(gpu_meshes_.at(b.mesh.value).vao);
        point_instances(b.first_instance);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(b.index_count), GL_UNSIGNED_INT,
                                offset(b.first_index * sizeof(std::uint32_t)), static_cast<GLsizei>(b.instance_count));
    }
    // Switched off again so that the main pass is not offset as well.
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void GlRenderer::draw_sky(const FrameData& frame) {
    const Camera& cam = frame.camera;
    glDepthMask(GL_FALSE);
    // With the depth test off the triangle fills the screen whatever its depth; it is switched on
    // again below for the meshes.
    glDisable(GL_DEPTH_TEST);
    sky_.use();
    sky_.set("u_inverse_view_projection", glm::inverse(plan_.projection * plan_.view));
    sky_.set("u_sky_top", cam.sky_top);
    sky_.set("u_sky_horizon", cam.sky_horizon);
    sky_.set("u_sky_below", cam.sky_below);
    sky_.set("u_to_light", to_light(frame.light));
    sky_.set("u_light_colour", frame.light.colour * frame.light.intensity);
    glBindVertexArray(empty_vao_);
    // Three vertices with no attributes: the vertex shader has to produce the positions itself.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

void GlRenderer::draw_meshes(const FrameData& frame) {
    if (plan_.main.empty()) return;
    scene_.use();
    // Uses the camera's real projection, not the longer one that build culled with, so shapes past
    // the far plane rely on the depth clamp.
    scene_.set("u_view_projection", plan_.projection * plan_.view);
    scene_.set("u_light_view_projection", plan_.light_view_projection);
    scene_.set("u_time", frame.time);
    scene_.set("u_camera_position", frame.camera.position);
    scene_.set("u_to_light", to_light(frame.light));
    scene_.set("u_light_colour", frame.light.colour * frame.light.intensity);
    scene_.set("u_ambient_sky", frame.ambient.sky);
    scene_.set("u_ambient_ground", frame.ambient.ground);
    scene_.set("u_fog_colour", frame.fog.colour);
    scene_.set("u_fog_range", glm::vec2(frame.fog.start, frame.fog.end));
    scene_.set("u_sky_horizon", frame.camera.sky_horizon);
    scene_.set("u_sky_top", frame.camera.sky_top);
    scene_.set("u_shadows", frame.light.shadows && shadow_fbo_ != 0 ? 1 : 0);
    // The size of one texel in texture coordinates, 1/2048 or 1/1024.
    scene_.set("u_shadow_texel", 1.0f / static_cast<float>(planner_.shadow_map_texels()));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadow_map_);
    scene_.set("u_shadow_map", 0);

    // Matches no Kind, so the first batch always sets u_kind. As batches are sorted by kind, the
    // uniform changes once per kind, and the water state, coming last, can stay on until the loop
    // ends.
    int kind = -1;
    for (const Batch& b : plan_.main) {
        if (b.kind != kind) {
            kind = b.kind;
            scene_.set("u_kind", kind);
            if (b.kind == Material::Water) {
                // Water is see-through: blended over what is below, not hiding later water.
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
            }
        }
        glBindVertexArray(gpu_meshes_.at(b.mesh.value).vao);
        point_instances(b.first_instance);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(b.index_count), GL_UNSIGNED_INT,
                                offset(b.first_index * sizeof(std::uint32_t)), static_cast<GLsizei>(b.instance_count));
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void GlRenderer::draw_trails(const FrameData& frame) {
    // Counts only trails with two or more points, so a frame with nothing but shorter ones also
    // stops here.
    if (plan_.stats.trail_segments == 0) return;
    scratch_.clear();
    const glm::vec3 eye = frame.camera.position;
    for (const TrailStrip& t : frame.trails) {
        const std::size_t n = t.points.size();
        if (n < 2) continue;
        std::vector<glm::vec3> left(n), right(n);
        std::vector<glm::vec4> colour(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Runs from 0 at the first point to 1 at the last, by index and not by length. The
            // check for n < 2 keeps the divisor above zero.
            const float f = static_cast<float>(i) / static_cast<float>(n - 1);
            // Taken from the neighbours on both sides, and at the ends from one side: with 4
            // points, i = 0 uses points 0 and 1, i = 1 uses 0 and 2, and i = 3 uses 2 and 3.
            const glm::vec3 tangent = t.points[std::min(i + 1, n - 1)] - t.points[i > 0 ? i - 1 : 0];
            // The ribbon's side is across both the trail and the view, so it always shows its face.
            glm::vec3 side = glm::cross(tangent, eye - t.points[i]);
            const float len = glm::length(side);
            // The cross product vanishes when points coincide or the trail runs straight at the
            // eye; a fixed side then avoids dividing by zero.
            side = len > 1e-6f ? side / len : glm::vec3(1.0f, 0.0f, 0.0f);
            const float half = 0.5f * glm::mix(t.width_start, t.width_end, f);
            left[i] = t.points[i] - side * half;
            right[i] = t.points[i] + side * half;
            const glm::vec4 c = glm::mix(t.colour_start, t.colour_end, f);
            // Premultiplied for the blend below: the source is added whole and the background
            // scaled by 1 - alpha. An alpha of 0 therefore only adds light. Red 1 at alpha 0.5
            // gives 0.5 either way, but only the non-additive trail halves what is behind it.
            colour[i] = glm::vec4(glm::vec3(c) * c.a, t.additive ? 0.0f : c.a);
        }
        auto put = [&](const glm::vec3& p, const glm::vec4& c) {
            scratch_.insert(scratch_.end(), {p.x, p.y, p.z, c.r, c.g, c.b, c.a});
        };
        // Two triangles per segment, sharing the diagonal from left[i] to right[i + 1]. They are
        // separate triangles and not a strip, so that many trails fit in one draw without being
        // joined.
        for (std::size_t i = 0; i + 1 < n; ++i) {
            put(left[i], colour[i]);
            put(right[i], colour[i]);
            put(right[i + 1], colour[i + 1]);
            put(left[i], colour[i]);
            put(right[i + 1], colour[i + 1]);
            put(left[i + 1], colour[i + 1]);
        }
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended ribbons must not hide what is drawn after them, so they leave the depth buffer
    // alone.
    glDepthMask(GL_FALSE);
    trail_.use();
    trail_.set("u_view_projection", plan_.projection * plan_.view);
    glBindVertexArray(trail_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, trail_buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(scratch_.size() / trail_floats));
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void GlRenderer::draw_particles(const FrameData& frame) {
    if (frame.particles.empty()) return;
    scratch_.clear();
    // Instances are drawn in buffer order, so filling the buffer in the planned order is what
    // makes the blending run from far to near.
    for (std::uint32_t i : plan_.particle_order) {
        const ParticleBillboard& p = frame.particles[i];
        // The order of these ten values must match the attribute offsets set in init. Unlike the
        // trails' colours, these are not premultiplied here; the additive flag travels with them.
        scratch_.insert(scratch_.end(), {p.position.x, p.position.y, p.position.z, p.size, p.colour.r, p.colour.g,
                                         p.colour.b, p.colour.a, p.rotation, p.additive ? 1.0f : 0.0f});
    }
    // The camera's right and up in world space are the view matrix's first two rows.
    const glm::vec3 right(plan_.view[0][0], plan_.view[1][0], plan_.view[2][0]);
    const glm::vec3 up(plan_.view[0][1], plan_.view[1][1], plan_.view[2][1]);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    particle_.use();
    particle_.set("u_view_projection", plan_.projection * plan_.view);
    particle_.set("u_camera_right", right);
    particle_.set("u_camera_up", up);
    glBindVertexArray(particle_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, particle_buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data(), GL_STREAM_DRAW);
    // Six quad corners for each particle; particle_order has one entry per particle, so the count
    // matches what was uploaded.
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(frame.particles.size()));
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Reads back the current target or, without one, the default framebuffer, whose contents are
// undefined after a buffer swap, so call it between render and the swap. Failures are logged and
// returned as false.
bool GlRenderer::save_png(const std::filesystem::path& path) {
    if (!rendered_) {
        spdlog::warn("render: nothing rendered yet to save to {}", path.string());
        return false;
    }
    // The same choice of size as in render, so the image matches the last frame only if neither
    // the target nor the size has changed since.
    const int w = target_ ? target_->width() : width_;
    const int h = target_ ? target_->height() : height_;
    const std::vector<std::uint8_t> pixels =
        target_ ? target_->read_pixels() : read_framebuffer(0, w, h, true);
    std::string error;
    if (!write_png(path, w, h, pixels, error)) {
        spdlog::error("render: {}", error);
        return false;
    }
    spdlog::info("render: saved {}", path.string());
    return true;
}

}  // namespace engine::render
