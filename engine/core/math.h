// Vector and rotation maths shared by every layer: GLM types plus the few helpers game code expects.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 k_up{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 k_forward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 k_right{1.0f, 0.0f, 0.0f};

inline Quat identity_quat() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }

// Our content and tools write quaternions as (x, y, z, w); GLM's constructor takes w first.
inline Quat quat_xyzw(float x, float y, float z, float w) { return Quat(w, x, y, z); }

// Euler angles in degrees, applied Z, then X, then Y (roll, pitch, yaw), the convention of the
// commercial engines whose scenes our content was authored against.
Quat quat_from_euler_deg(const Vec3& euler_deg);
Vec3 euler_deg_from_quat(const Quat& q);

// Rotation whose forward (+Z) points along `forward` with `up` as close to up as possible.
Quat look_rotation(const Vec3& forward, const Vec3& up = k_up);

Quat slerp(const Quat& a, const Quat& b, float t);
Vec3 lerp(const Vec3& a, const Vec3& b, float t);
float lerp(float a, float b, float t);
float move_towards(float current, float target, float max_delta);
float clamp01(float v);

// Smallest angle in degrees between two rotations.
float angle_between(const Quat& a, const Quat& b);

Mat4 compose_trs(const Vec3& position, const Quat& rotation, const Vec3& scale);

}  // namespace engine
