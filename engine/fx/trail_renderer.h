// A trail behind a moving object: the world positions it passed through in the last `time` seconds.
#pragma once

#include <deque>
#include <vector>

#include "engine/core/component.h"

namespace engine::fx {

// One point of the strip the renderer draws, newest last.
struct TrailPoint {
    Vec3 position{0.0f};
    float width = 1.0f;   // tapers to 0 as the point ages
    Vec4 colour{1.0f};    // alpha fades to 0 as the point ages
};

// Records only while enabled, in game time; disabling the component drops the strip, so switching
// it back on does not draw a line from where the object was long ago.
class TrailRenderer : public Component {
public:
    float time = 1.0f;   // seconds a point lives
    float width = 0.5f;
    Vec4 colour{1.0f};
    float min_vertex_distance = 0.1f;  // metres the object must move before a new point is added

    void on_enable() override;
    void on_disable() override;
    void on_update() override;

    void clear() { samples_.clear(); }
    size_t point_count() const { return samples_.size(); }
    std::vector<TrailPoint> points() const;

private:
    struct Sample {
        Vec3 position;
        double born;
    };
    void drop_old();
    void record();

    std::deque<Sample> samples_;
};

}  // namespace engine::fx
