// Pure-pursuit steering along the course line, braking for the corners ahead and backing out when stuck.
#include "packages/vehicle/autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "packages/vehicle/vehicle_controller.h"

namespace pkg::vehicle {

using engine::Vec3;

// Turns a course line into steering, throttle and brake for one car. The constructor resamples the
// line at one-metre steps with a curvature for each sample, so dividing a distance by the spacing
// gives an index. Each update() finds the car's place with track(), deals with an overturned or
// lost car, then steers at a point ahead and picks a speed from the curvatures to come. A reset or
// a back-out returns before the speed control runs.
std::vector<Vec3> CourseLine::world_points() const {
    std::vector<Vec3> out;
    out.reserve(points.size());
    for (const Vec3& p : points) out.push_back(object().transform_point(p));
    return out;
}

namespace {
float flat_distance(const Vec3& a, const Vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }
}  // namespace

Autopilot::Autopilot(VehicleController& car, const CourseLine& line) : car_(car), line_(line) {
    // A loop needs three points, so two marked closed are driven as an open line. Set before
    // resample(), which reads it.
    closed_ = line.closed && line.points.size() >= 3;
    resample(line.world_points());
}

void Autopilot::resample(const std::vector<Vec3>& pts) {
    dense_.clear();
    curvature_.clear();
    total_ = 0.0f;
    if (pts.empty()) return;
    std::vector<Vec3> poly = pts;
    if (closed_) poly.push_back(pts.front());
    dense_.push_back(poly.front());
    float carry = 0.0f;  // distance along the current segment where the next sample falls
    for (size_t i = 1; i < poly.size(); ++i) {
        const Vec3 a = poly[i - 1], b = poly[i];
        const float len = glm::length(b - a);
        if (len < 1e-4f) continue;
        // carry is the length covered since the last sample. After a 2.5 m segment sampled at 1
        // and 2 it is 0.5, so the next segment's first sample falls 0.5 m in.
        float at = k_spacing - carry;
        while (at <= len) {
            dense_.push_back(a + (b - a) * (at / len));
            at += k_spacing;
        }
        carry = len - (at - k_spacing);
        total_ += len;
    }
    // An open line keeps its exact end, so the last gap may be shorter than a metre.
    if (!closed_ && flat_distance(dense_.back(), poly.back()) > 1e-3f) dense_.push_back(poly.back());
    if (closed_ && dense_.size() > 1 && flat_distance(dense_.back(), dense_.front()) < k_spacing * 0.5f)
        dense_.pop_back();

    // Heading change per metre, taken as the sharpest nearby so braking starts for the whole bend.
    const size_t n = dense_.size();
    std::vector<float> raw(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        if (!closed_ && (i == 0 || i + 1 >= n)) continue;
        const Vec3 prev = dense_[(i + n - 1) % n], here = dense_[i], next = dense_[(i + 1) % n];
        const glm::vec2 d0(here.x - prev.x, here.z - prev.z), d1(next.x - here.x, next.z - here.z);
        if (glm::length(d0) < 1e-4f || glm::length(d1) < 1e-4f) continue;
        // Signed angle between the incoming and outgoing directions. Divided below by the mean
        // length of the two, it gives about 0.1 per metre on a circle of radius 10 m.
        const float turn = std::atan2(d0.x * d1.y - d0.y * d1.x, glm::dot(d0, d1));
        raw[i] = std::abs(turn) / (0.5f * (glm::length(d0) + glm::length(d1)));
    }
    curvature_.assign(n, 0.0f);
    constexpr int k_window = 3;
    for (size_t i = 0; i < n; ++i) {
        float sum = 0.0f;
        int count = 0;
        // Takes the mean over up to seven samples: a lone raw value of 0.7 on a loop becomes 0.1
        // at each of the seven points around it. An open line averages only the neighbours that
        // exist.
        for (int k = -k_window; k <= k_window; ++k) {
            const long j = static_cast<long>(i) + k;
            if (!closed_ && (j < 0 || j >= static_cast<long>(n))) continue;
            sum += raw[static_cast<size_t>((j % static_cast<long>(n) + static_cast<long>(n)) % static_cast<long>(n))];
            ++count;
        }
        curvature_[i] = count ? sum / static_cast<float>(count) : 0.0f;
    }
}

float Autopilot::wrap(float s) const {
    if (!closed_ || total_ <= 0.0f) return std::clamp(s, 0.0f, total_);
    s = std::fmod(s, total_);
    return s < 0.0f ? s + total_ : s;
}

Vec3 Autopilot::point_at(float s) const {
    if (dense_.empty()) return car_.object().position();
    if (dense_.size() == 1) return dense_.front();
    if (!closed_ && s >= total_) {
        // Past the end: straight on along the last stretch, so it drives through the finish.
        const Vec3 a = dense_[dense_.size() - 2], b = dense_.back();
        const float len = glm::length(b - a);
        return len > 1e-4f ? b + (b - a) * ((s - total_) / len) : b;
    }
    s = wrap(s);
    // Distance 4.25 lies a quarter of the way from sample 4 to sample 5; on a loop the last sample
    // blends into the first.
    const float f = s / k_spacing;
    const size_t i = static_cast<size_t>(f);
    const size_t n = dense_.size();
    const Vec3 a = dense_[std::min(i, n - 1)];
    const Vec3 b = closed_ ? dense_[(i + 1) % n] : dense_[std::min(i + 1, n - 1)];
    return a + (b - a) * (f - static_cast<float>(i));
}

void Autopilot::track(const Vec3& position) {
    if (dense_.empty()) return;
    const long n = static_cast<long>(dense_.size());
    const long here = static_cast<long>(progress_ / k_spacing);
    auto search = [&](long from, long to) {
        long best = -1;
        float best_d = std::numeric_limits<float>::max();
        for (long j = from; j <= to; ++j) {
            long k = j;
            if (closed_) k = ((j % n) + n) % n;
            else if (k < 0 || k >= n) continue;
            const float d = flat_distance(dense_[static_cast<size_t>(k)], position);
            if (d < best_d) {
                best_d = d;
                // Keeps the unwrapped index, so crossing a loop's start shows as an index of n or
                // more: from sample 195 of 200, a match at 203 counts a lap below.
                best = j;
            }
        }
        return std::pair{best, best_d};
    };
    // Near where it was, so a line that doubles back on itself is not skipped ahead.
    auto [best, d] = search(here - 10, here + 30);
    // Too far from the nearby samples, so look over the whole line. These indices stay below n, so
    // such a jump adds no lap.
    if (d > k_off_line) std::tie(best, d) = search(0, n - 1);
    if (best < 0) return;
    float s = static_cast<float>(best) * k_spacing;
    if (closed_) {
        if (best >= n) ++laps_;
        if (best < 0 && here >= 0) --laps_;
        s = wrap(s);
    } else if (best == n - 1) {
        // The last index can overstate the distance: a straight 10.4 m line ends at sample 11, yet
        // its length is 10.4.
        s = total_;
    }
    progress_ = s;
    lost_distance_ = d;
}

float Autopilot::target_speed(float speed) const {
    const float cap = std::max(1.0f, car_.get_max_speed() * 0.95f);
    float v = std::min(line_.speed_kmh, cap) / 3.6f;
    if (dense_.empty()) return v;
    // Braking distance from the present speed plus 15 m of margin: 20 m/s looks about 48 m ahead.
    const float horizon = speed * speed / (2.0f * brake_decel) + 15.0f;
    for (float d = 0.0f; d <= horizon; d += k_spacing) {
        const float s = progress_ + d;
        if (!closed_ && s > total_) break;
        const size_t i = static_cast<size_t>(wrap(s) / k_spacing) % dense_.size();
        const float k = std::max(curvature_[i], 1e-4f);
        const float corner = std::sqrt(lateral_accel / k);
        // The speed from which brake_decel still gets down to the corner's limit in d metres.
        // Curvature 0.07 allows 10 m/s, so 20 m before it 18.4 m/s is still acceptable.
        v = std::min(v, std::sqrt(corner * corner + 2.0f * brake_decel * d));
    }
    return std::max(v, 3.0f);
}

VehicleInput Autopilot::update(float dt) {
    VehicleInput in;
    if (ready && !ready()) {
        stuck_time_ = 0.0f;
        reverse_left_ = 0.0f;
        return in;
    }
    if (dense_.empty()) return in;
    engine::Object& o = car_.object();
    const Vec3 pos = o.position();
    const float previous = progress_;
    track(pos);
    if (progress_ > previous + 10.0f) backouts_ = 0;

    // On its roof, or lost far from the line: put it back on the line, upright.
    const bool upside = o.up().y < 0.3f;
    upside_time_ = upside ? upside_time_ + dt : 0.0f;
    lost_time_ = lost_distance_ > k_off_line ? lost_time_ + dt : 0.0f;
    if (resetting && resetting()) {
        upside_time_ = lost_time_ = stuck_time_ = reverse_left_ = 0.0f;
        last_speed_ = 0.0f;
        return in;
    }
    if ((upside_time_ > k_give_up_time || lost_time_ > k_give_up_time) && reset_car && reset_car()) {
        ++resets_;
        upside_time_ = lost_time_ = stuck_time_ = reverse_left_ = 0.0f;
        return in;
    }
    // Reached when reset_car is unset or returned false. A lost car is first placed a metre above
    // the line, facing along it; one that is merely upside down only gets car_.reset().
    if (upside_time_ > k_give_up_time || lost_time_ > k_give_up_time) {
        if (lost_time_ > k_give_up_time) {
            const Vec3 at = point_at(progress_);
            Vec3 dir = point_at(progress_ + 2.0f) - at;
            dir.y = 0.0f;
            if (glm::length(dir) > 1e-3f) car_.place(at + Vec3(0.0f, 1.0f, 0.0f), engine::look_rotation(glm::normalize(dir)));
        }
        car_.reset();
        ++resets_;
        upside_time_ = lost_time_ = stuck_time_ = reverse_left_ = 0.0f;
        return in;
    }

    const float speed = car_.forward_speed_kmh() / 3.6f;
    const VehicleParams& p = car_.params();

    // Pure pursuit: the arc through the car's rear axle that meets the line a look-ahead away.
    const float look = std::clamp(4.0f + 0.6f * std::abs(speed), 6.0f, 25.0f) * look_scale_;
    const Vec3 target = point_at(progress_ + look);
    const Vec3 local = glm::inverse(o.rotation()) * (target - pos);
    const float reach = std::max(1.0f, glm::length(glm::vec2(local.x, local.z)));
    const float alpha = std::atan2(local.x, local.z);
    const float wheelbase = 2.0f * p.wheel_half_base;
    // With wheelbase 2.6, reach 10 and alpha 0.2 the angle is about 0.10 rad; a lock of 0.5 makes
    // that a steer of 0.21.
    const float angle = std::atan(wheelbase * 2.0f * std::sin(alpha) / reach);
    const float lock = std::max(1e-3f, steer_lock_rad(p, std::abs(speed)));
    in.steer = local.z < 0.0f ? (local.x >= 0.0f ? 1.0f : -1.0f) : std::clamp(angle / lock, -1.0f, 1.0f);

    // Stopped dead by something it ran into: back off at once and come at the line again.
    const bool hit = last_speed_ - speed > k_hit_drop && std::abs(speed) < k_hit_slow && reverse_left_ <= 0.0f;
    last_speed_ = speed;
    if (hit) {
        reverse_left_ = k_hit_back_time;
        stuck_time_ = 0.0f;
    }

    if (reverse_left_ > 0.0f) {
        // Backing out of whatever holds it, wheels turned the other way.
        reverse_left_ -= dt;
        in.brake = 1.0f;
        // Moving backwards reverses the effect of steering, so flipped wheels keep turning the
        // nose toward the target.
        in.steer = -in.steer;
        return in;
    }

    const float want = target_speed(std::max(speed, 0.0f));
    const float error = want - speed;
    // One m/s short gives 0.65 throttle. Up to 1.5 m/s too fast it coasts, so it does not swap
    // pedals around the wanted speed; 3 m/s over brakes at 0.75.
    if (error > 0.0f) {
        in.throttle = std::clamp(0.35f + 0.3f * error, 0.0f, 1.0f);
    } else if (error < -1.5f && speed > 1.0f) {
        in.brake = std::clamp(-0.25f * error, 0.0f, 1.0f);
    }

    if (in.throttle > 0.0f && std::abs(speed) < k_stuck_speed) {
        stuck_time_ += dt;
    } else {
        stuck_time_ = 0.0f;
    }
    if (stuck_time_ > k_stuck_time) {
        stuck_time_ = 0.0f;
        // The first two counts back out for k_reverse_time; the third resets instead, falling back
        // on car_.reset() when reset_car is unset or returns false.
        if (++backouts_ >= k_reset_after) {
            backouts_ = 0;
            if (!(reset_car && reset_car())) car_.reset();
            ++resets_;
        } else {
            reverse_left_ = k_reverse_time;
        }
    }
    return in;
}

void CourseLine::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(points)
        .HR_FIELD(speed_kmh)
        .HR_FIELD(closed);
}

}  // namespace pkg::vehicle
