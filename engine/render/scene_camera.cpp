// The scene camera: the order cameras were enabled in breaks a tie on priority.
#include "engine/render/scene_camera.h"

#include <atomic>

namespace engine::render {

void Camera::on_enable() {
    static std::atomic<uint64_t> counter{0};
    enable_order_ = ++counter;
}

}  // namespace engine::render
