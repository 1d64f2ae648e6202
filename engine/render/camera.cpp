// Camera matrices: the view from a pose and a perspective projection.
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/frame_data.h"

namespace engine::render {

// The world is left-handed: a camera looks along its local +Z with +X to its right, as `look_at`
// builds it, the cars steer and the courses are laid. The view and projection keep that: +X is
// drawn on the right. (A right-handed pair draws the whole world mirrored, so a right turn of the
// wheel swings the car left on screen.)
glm::mat4 Camera::view() const {
    const glm::vec3 forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::vec3 up = rotation * glm::vec3(0.0f, 1.0f, 0.0f);
    return glm::lookAtLH(position, position + forward, up);
}

glm::mat4 Camera::projection(float aspect) const {
    const float fov = glm::radians(glm::clamp(fov_y_degrees, 1.0f, 179.0f));
    const float n = std::max(near_plane, 1e-4f);
    const float f = std::max(far_plane, n * 1.001f);
    return glm::perspectiveLH_NO(fov, aspect > 0.0f ? aspect : 1.0f, n, f);
}

void Camera::look_at(const glm::vec3& target, const glm::vec3& up) {
    const glm::vec3 d = target - position;
    if (glm::dot(d, d) < 1e-12f) return;
    const glm::vec3 forward = glm::normalize(d);
    // Looking straight up or down: any up that is not parallel will do.
    const glm::vec3 safe_up = std::abs(glm::dot(forward, glm::normalize(up))) > 0.999f ? glm::vec3(0, 0, 1) : up;
    const glm::vec3 right = glm::normalize(glm::cross(safe_up, forward));
    const glm::vec3 true_up = glm::cross(forward, right);
    rotation = glm::quat_cast(glm::mat3(right, true_up, forward));
}

}  // namespace engine::render
