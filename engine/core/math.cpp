// Rotation helpers: Euler conversion in the engine's Z-X-Y order, look rotation, interpolation.
#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace engine {

// The rightmost factor acts first, so the product rolls about Z, pitches about X, then yaws about
// Y. Swapping factors would break the match with euler_deg_from_quat.
Quat quat_from_euler_deg(const Vec3& e) {
    const Vec3 r = glm::radians(e);
    const Quat qx = glm::angleAxis(r.x, k_right);
    const Quat qy = glm::angleAxis(r.y, k_up);
    const Quat qz = glm::angleAxis(r.z, k_forward);
    return glm::normalize(qy * qx * qz);
}

Vec3 euler_deg_from_quat(const Quat& q_in) {
    const Quat q = glm::normalize(q_in);
    // Inverse of R = Ry * Rx * Rz, read off the rotation matrix.
    const glm::mat3 m = glm::mat3_cast(q);
    // GLM indexes column first, so this is row 1 of column 2. Rounding can push it just past 1,
    // where asin would return NaN.
    const float sin_x = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sin_x);
    float y = 0.0f;
    float z = 0.0f;
    // Beyond this limit, pitch is within about 0.8 degrees of vertical, and yaw and roll turn
    // about the same axis. There (90, 30, 10) comes back as (90, 20, 0), the same rotation.
    if (std::abs(sin_x) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the roll into the yaw.
        y = std::atan2(-m[0][2], m[0][0]);
    }
    Vec3 deg = glm::degrees(Vec3(x, y, z));
    // Brings each angle into 0 up to but excluding 360: -30 becomes 330. The second test matters
    // after the first, since a tiny negative plus 360 rounds to exactly 360.
    for (int i = 0; i < 3; ++i) {
        if (deg[i] < 0.0f) deg[i] += 360.0f;
        if (deg[i] >= 360.0f) deg[i] -= 360.0f;
    }
    return deg;
}

Quat look_rotation(const Vec3& forward, const Vec3& up) {
    const float len = glm::length(forward);
    if (len < 1e-6f) return identity_quat();
    const Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Looking straight up or down: any right vector perpendicular to forward will do.
        r = glm::cross(std::abs(f.x) < 0.9f ? k_right : k_forward, f);
    }
    r = glm::normalize(r);
    // Forward cross right gives an up vector already of unit length, as both are unit and
    // perpendicular.
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m;
    m[0] = r;
    m[1] = u;
    m[2] = f;
    return glm::normalize(glm::quat_cast(m));
}

Quat slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, std::clamp(t, 0.0f, 1.0f)); }
Vec3 lerp(const Vec3& a, const Vec3& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
}
float lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
// Lands exactly on the target instead of overshooting: from 0 to 1 in steps of 0.4 gives 0.4, 0.8,
// 1.
float move_towards(float current, float target, float max_delta) {
    if (std::abs(target - current) <= max_delta) return target;
    return current + (target > current ? max_delta : -max_delta);
}
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

float angle_between(const Quat& a, const Quat& b) {
    // A quaternion and its negation are the same rotation, hence the absolute value; the cap at 1
    // keeps acos defined.
    const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return glm::degrees(2.0f * std::acos(d));
}

Mat4 compose_trs(const Vec3& position, const Quat& rotation, const Vec3& scale) {
    // Scaling the rotation's columns equals multiplying by the scale on the right, so scale acts
    // first, along the object's own axes.
    Mat4 m = glm::mat4_cast(rotation);
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = Vec4(position, 1.0f);
    return m;
}

}  // namespace engine
