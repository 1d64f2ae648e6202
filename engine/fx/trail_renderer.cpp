// Trail recording and the strip handed to the renderer.
#include "engine/fx/trail_renderer.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/fx/unwatched.h"

namespace engine::fx {

// Keeps a queue of timed world positions, oldest first, and builds the drawn strip from it on
// request. Each watched update drops expired points before recording, and enabling starts afresh
// with one point at the object's position.
void TrailRenderer::on_enable() {
    samples_.clear();
    record();
}

void TrailRenderer::on_disable() { samples_.clear(); }

void TrailRenderer::on_update() {
    if (engine().service<Unwatched>()) return;  // the points are only drawn
    drop_old();
    record();
}

void TrailRenderer::drop_old() {
    const double now = engine().time().time;
    while (!samples_.empty() && now - samples_.front().born > static_cast<double>(time)) samples_.pop_front();
}

void TrailRenderer::record() {
    const Vec3 p = object().position();
    // Measured from the last recorded point, not the last frame, so slow movement adds up until it
    // counts.
    if (!samples_.empty() && glm::distance(samples_.back().position, p) < min_vertex_distance) return;
    samples_.push_back({p, engine().time().time});
}

std::vector<TrailPoint> TrailRenderer::points() const {
    std::vector<TrailPoint> out;
    out.reserve(samples_.size());
    const double now = engine().time().time;
    for (const Sample& s : samples_) {
        // With time 2, a point 0.5 seconds old keeps 0.75 of its width and alpha.
        const float left = time > 0.0f ? std::clamp(1.0f - static_cast<float>((now - s.born) / time), 0.0f, 1.0f) : 0.0f;
        out.push_back({s.position, width * left, Vec4(Vec3(colour), colour.a * left)});
    }
    return out;
}

}  // namespace engine::fx
