// Puts a flipped, stuck or lost car back on the road behind where it last was on it.
#include "game/play/CarRecovery.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "engine/input/driving_controls.h"
#include "engine/physics/scene_physics.h"
#include "engine/ui/image.h"
#include "game/play/GameController.h"
#include "game/play/LevelFail.h"
#include "game/state/prefs.h"
#include "packages/vehicle/autopilot.h"
#include "packages/vehicle/vehicle_controller.h"

namespace game {

using engine::Vec3;

namespace {

// Watches the active car and, when it lies flipped, is stuck or a reset is asked for, puts it back
// on the road behind a fade. While idle, on_update remembers the car's last place on the road and
// runs two timers; ResetCar starts the fade-out, put_back moves the car once the screen is black,
// and the fade-in leads back to idle. Places are kept as s, metres along a polyline, and d, metres
// to its right: locate_beside measures them and pose_beside turns them back into a position. These
// lengths use x and z alone.
constexpr int k_car_layer = 9;
constexpr float k_probe_up = 1.5f;      // below tunnel roofs, above the road
constexpr float k_probe_down = 6.0f;
constexpr float k_ground_slack = 0.5f;  // ground found this far above the line is a set piece on it

float flat_length(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// Where along the polyline lies `s` metres from its start, and the direction there.
CoursePose pose_at(const std::vector<Vec3>& pts, float s) {
    CoursePose out;
    float walked = 0.0f;
    for (size_t i = 1; i < pts.size(); ++i) {
        const Vec3 d = pts[i] - pts[i - 1];
        const float len = flat_length(d);
        // Skips near-zero segments, which would divide by zero below and give no direction to
        // normalise.
        if (len < 1e-4f) continue;
        if (walked + len >= s || i + 1 == pts.size()) {
            // With points 10 m apart and s = 14, the first segment leaves walked at 10 and the
            // second gives t = 0.4.
            const float t = std::clamp((s - walked) / len, 0.0f, 1.0f);
            out.position = pts[i - 1] + d * t;
            out.forward = glm::normalize(Vec3(d.x, 0.0f, d.z));
            out.distance = walked + len * t;
            return out;
        }
        walked += len;
    }
    // A single point comes back with the default forward (+z) and distance 0; an empty list leaves
    // the position at the origin.
    if (!pts.empty()) out.position = pts.front();
    return out;
}

// The right of a direction on the ground plane.
Vec3 right_of(const Vec3& forward) { return Vec3(forward.z, 0.0f, -forward.x); }

}  // namespace

LinePlace locate_beside(const std::vector<Vec3>& pts, const Vec3& position) {
    LinePlace out;
    if (pts.empty()) return out;
    // Seeded from the first point, so a line of one point still gives a height and a distance.
    out.height = pts.front().y;
    out.off = flat_length(position - pts.front());
    float best = std::numeric_limits<float>::max();
    float walked = 0.0f;
    for (size_t i = 1; i < pts.size(); ++i) {
        const Vec3 a = pts[i - 1], b = pts[i];
        const glm::vec2 ab(b.x - a.x, b.z - a.z), ap(position.x - a.x, position.z - a.z);
        const float len2 = glm::dot(ab, ab);
        if (len2 < 1e-8f) continue;
        const float len = std::sqrt(len2);
        // Projects the position onto the segment and clamps to its ends; the nearest segment wins,
        // and on a tie the earlier one.
        const float t = std::clamp(glm::dot(ap, ab) / len2, 0.0f, 1.0f);
        const glm::vec2 e = ap - ab * t;
        const float dist = glm::length(e);
        if (dist < best) {
            best = dist;
            out.s = walked + len * t;
            out.off = dist;
            // Right of the direction (x, z) is (z, -x).
            out.d = (e.x * ab.y - e.y * ab.x) / len;
            out.height = a.y + (b.y - a.y) * t;
        }
        walked += len;
    }
    return out;
}

CoursePose pose_beside(const std::vector<Vec3>& pts, float s, float d) {
    CoursePose p = pose_at(pts, std::max(0.0f, s));
    p.position += right_of(p.forward) * d;
    return p;
}

// Finds the nearest place and walks back from it: nearest at 30 m with back = 4 gives the pose at
// 26 m. A negative back counts as 0, and with fewer than two points there is no direction to
// follow.
CoursePose course_pose_behind(const std::vector<Vec3>& pts, const Vec3& position, float back) {
    if (pts.size() < 2) {
        CoursePose p;
        p.position = pts.empty() ? position : pts.front();
        return p;
    }
    const float best_s = locate_beside(pts, position).s;
    return pose_at(pts, std::max(0.0f, best_s - std::max(0.0f, back)));
}

pkg::vehicle::VehicleController* CarRecovery::active_car() const {
    for (auto* c : engine().find_components<pkg::vehicle::VehicleController>())
        if (c->is_active_and_enabled()) return c;
    return nullptr;
}

// Built anew on each call from the object's current transform, so a moved road object is followed.
std::vector<Vec3> RoadLine::world_points() const {
    std::vector<Vec3> out;
    out.reserve(points.size());
    for (const Vec3& p : points) out.push_back(object().transform_point(p));
    return out;
}

void RoadLine::on_start() {
    if (points.size() < 2)
        spdlog::warn("{}: points: a road needs two points at least, found {}; a car is put back on the course line",
                     describe(), points.size());
}

// Roads with fewer than two points are passed over, which sends put_back to the course line.
const RoadLine* CarRecovery::active_road() const {
    for (auto* r : engine().find_components<RoadLine>())
        if (r->is_active_and_enabled() && r->points.size() >= 2) return r;
    return nullptr;
}

void CarRecovery::track(const pkg::vehicle::VehicleController& car) {
    const RoadLine* road = active_road();
    if (!road) {
        on_road_known_ = false;
        return;
    }
    // s and d mean nothing on another road or for another car, so a change of either drops the
    // remembered place.
    if (road != on_road_line_ || &car != on_road_car_) {
        on_road_known_ = false;
        on_road_line_ = road;
        on_road_car_ = &car;
    }
    const Vec3 at = car.object().position();
    const LinePlace place = locate_beside(road->world_points(), at);
    // Both tests are needed: 20 m straight past the road's end d is 0, but off is 20 and fails the
    // limit of 8.1 m (edge 7.6 plus 0.5).
    const bool beside = std::abs(place.d) <= road->edge && place.off <= road->edge + 0.5f;
    const bool level = at.y >= place.height - k_below_road && at.y <= place.height + k_above_road;
    // There is no else: while the car is off the road, the last good place stays as it was, for
    // put_back to use.
    if (beside && level) {
        on_road_known_ = true;
        on_road_s_ = place.s;
        on_road_d_ = place.d;
    }
}

bool CarRecovery::level_over() const {
    if (read(keys::Fail) == 1) return true;
    if (auto* lf = LevelFail::instance.get(); lf && lf->isComplete) return true;
    if (auto* gc = GameController::instance.get(); gc && gc->isFail) return true;
    return false;
}

void CarRecovery::on_enable() {
    phase_ = Phase::idle;
    flip_time_ = stuck_time_ = 0.0f;
    on_road_known_ = false;
    on_road_line_ = nullptr;
    on_road_car_ = nullptr;
    show_fade(0.0f);
}

// Only starts the fade; on_update moves the car when the fade-out ends. A call during a running
// reset is ignored, so it can't restart the fade.
void CarRecovery::ResetCar() {
    if (phase_ != Phase::idle || level_over() || !active_car()) return;
    phase_ = Phase::out;
    phase_time_ = 0.0f;
    flip_time_ = stuck_time_ = 0.0f;
    back_ = k_behind;
}

void CarRecovery::show_fade(float alpha) {
    engine::ui::Image* img = fade.get();
    if (!img) return;
    img->colour.a = std::clamp(alpha, 0.0f, 1.0f);
    img->object().set_active(alpha > 0.0f);
}

void CarRecovery::on_update() {
    const float dt = time().delta_time;
    pkg::vehicle::VehicleController* car = active_car();
    if (phase_ == Phase::out) {
        phase_time_ += dt;
        show_fade(phase_time_ / k_fade_out);
        if (phase_time_ >= k_fade_out) {
            // Checked again, since the car or the level's state may have changed during the fade.
            // The fade-in follows either way, so the screen doesn't stay black.
            if (car && !level_over()) put_back(*car);
            phase_ = Phase::in;
            phase_time_ = 0.0f;
        }
        return;
    }
    if (phase_ == Phase::in) {
        phase_time_ += dt;
        show_fade(1.0f - phase_time_ / k_fade_in);
        if (phase_time_ >= k_fade_in) phase_ = Phase::idle;
        return;
    }
    if (!car || level_over()) {
        flip_time_ = stuck_time_ = 0.0f;
        return;
    }
    // Comes before the reset checks, so a reset asked for this frame starts from this frame's
    // place.
    track(*car);
    auto* controls = engine().service<engine::input::DrivingControls>();
    if (controls && !controls->held() && controls->actions().reset) {
        ResetCar();
        return;
    }
    // The thresholds are in m/s: k_flip_speed of 3 is 10.8 km/h.
    const float speed = car->speed_kmh() / 3.6f;
    // The y of the up vector is the cosine of the tilt, so 0.5 means tilted more than 60 degrees.
    const bool flipped = car->object().up().y < k_flip_up;
    flip_time_ = flipped && speed < k_flip_speed ? flip_time_ + dt : 0.0f;
    const auto& in = car->last_input();
    const bool pushing = in.throttle > 0.1f || in.brake > 0.1f;
    // Adds up only while pedal and low speed last without a break; one frame outside either
    // condition starts it again from 0.
    stuck_time_ = pushing && speed < k_stuck_speed ? stuck_time_ + dt : 0.0f;
    if (flip_time_ >= k_flip_time) {
        ResetCar();
    } else if (stuck_time_ >= k_stuck_time) {
        ResetCar();
        // Must follow ResetCar, which sets back_ to the shorter k_behind.
        back_ = k_behind_stuck;
    }
}

void CarRecovery::put_back(pkg::vehicle::VehicleController& car) {
    Vec3 at = car.object().position();
    Vec3 forward = car.object().forward();
    std::vector<Vec3> pts;
    // Where on the line the car goes: s along it, d to its right (0 on the course line).
    float s = 0.0f, d = 0.0f;
    if (const RoadLine* road = active_road()) {
        // Back where it last was on the road, on its own side, moved in off the shoulder, facing along
        // the road: the road's own line, not the racing line that swerves round what stands on it.
        pts = road->world_points();
        // No remembered place fits this road and car, so the point nearest to where the car is now
        // is used.
        if (!on_road_known_ || on_road_line_ != road || on_road_car_ != &car) {
            const LinePlace place = locate_beside(pts, at);
            on_road_s_ = place.s;
            on_road_d_ = place.d;
        }
        // With half_width 5 and a margin of 1.5 the lane is 3.5 m, so a car last seen 6 m right
        // goes back at 3.5 m.
        const float lane = std::max(0.0f, road->half_width - k_lane_margin);
        s = on_road_s_ - back_;
        d = std::clamp(on_road_d_, -lane, lane);
    } else {
        const pkg::vehicle::CourseLine* line = nullptr;
        for (auto* l : engine().find_components<pkg::vehicle::CourseLine>())
            if (l->is_active_and_enabled()) {
                line = l;
                break;
            }
        if (line) {
            pts = line->world_points();
            s = course_pose_behind(pts, at, back_).distance;
        } else {
            spdlog::warn("{}: no active road or course line; the car is set upright where it is", describe());
        }
    }
    if (pts.size() >= 2) {
        CoursePose pose = pose_beside(pts, s, d);
        // A set piece standing on that stretch of road: further back, a few times at most.
        auto* physics = engine().service<engine::physics::PhysicsSystem>();
        for (int tries = 0; physics && tries < 6; ++tries) {
            // Leaves the car's layer out of the probe, so the car itself isn't taken for something
            // standing on the road.
            const uint32_t mask = engine::physics::kAllLayers & ~(1u << k_car_layer);
            auto hit = physics->raycast(pose.position + Vec3(0.0f, k_probe_up, 0.0f), Vec3(0.0f, -1.0f, 0.0f),
                                        k_probe_down, mask);
            // Keeps the spot if the ray finds nothing higher than 0.5 m above the line, or if the
            // line's start is reached. With the line at y = 10, a hit at 10.8 sends the car 5 m
            // further back, 30 m at most over six tries.
            if (!hit || hit->point.y <= pose.position.y + k_ground_slack || pose.distance <= 0.0f) break;
            s = pose.distance - k_step_back;
            pose = pose_beside(pts, s, d);
        }
        at = pose.position;
        forward = pose.forward;
        on_road_s_ = pose.distance;
        on_road_d_ = d;
    }
    forward.y = 0.0f;
    // Flattening a direction that points straight up or down leaves nothing to normalise, so +z
    // stands in.
    if (glm::length(forward) < 1e-3f) forward = Vec3(0.0f, 0.0f, 1.0f);
    car.place(at + Vec3(0.0f, 1.0f, 0.0f), engine::look_rotation(glm::normalize(forward)));
    car.reset();
    ++resets_;
    spdlog::info("{}: car put back on the road at ({:.1f}, {:.1f}, {:.1f})", describe(), at.x, at.y, at.z);
    for (auto* cam : engine().find_components<pkg::vehicle::FollowCamera>()) cam->snap_behind();
}

void CarRecovery::register_type(engine::TypeRegistry& types) {
    types.add<Self>().HR_FIELD(fade).HR_METHOD(ResetCar);
}

void RoadLine::register_type(engine::TypeRegistry& types) {
    types.add<Self>().HR_FIELD(points).HR_FIELD(half_width).HR_FIELD(edge);
}

}  // namespace game
