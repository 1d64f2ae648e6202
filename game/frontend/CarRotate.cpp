// Presses are looked up with a ray from the camera that draws the showroom through the pointer.
#include "game/frontend/CarRotate.h"

#include <cmath>
#include <optional>

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/input/input_source.h"
#include "engine/physics/scene_physics.h"
#include "engine/render/scene_components.h"

namespace game {

namespace {

// The camera the renderer draws with: the active, enabled one of the highest priority (ties: the latest).
const engine::render::Camera* drawing_camera(const engine::Engine& e) {
    const engine::render::Camera* best = nullptr;
    for (auto* c : e.find_components<engine::render::Camera>())
        if (c->is_active_and_enabled() && (!best || c->priority >= best->priority)) best = c;
    return best;
}

struct Ray {
    engine::Vec3 origin;
    engine::Vec3 direction;
};

// Through a window pixel (y down), matching the renderer's view: it looks down the camera's +Z.
std::optional<Ray> pointer_ray(const engine::render::Camera& cam, glm::vec2 pixel, glm::vec2 window) {
    if (window.x <= 0.0f || window.y <= 0.0f) return std::nullopt;
    const engine::Object& o = cam.object();
    const engine::Vec3 forward = o.forward();
    const engine::Vec3 up = o.up();
    // The same right-hand screen axis as the view matrix's look-at.
    const engine::Vec3 right = glm::normalize(glm::cross(forward, up));
    const engine::Vec3 true_up = glm::cross(right, forward);
    const float tan_half = std::tan(glm::radians(cam.fov) * 0.5f);
    const float aspect = window.x / window.y;
    const float x = (2.0f * pixel.x / window.x - 1.0f) * tan_half * aspect;
    const float y = (1.0f - 2.0f * pixel.y / window.y) * tan_half;
    return Ray{o.position(), glm::normalize(forward + right * x + true_up * y)};
}

}  // namespace

void CarRotate::on_update() {
    auto* source = engine().service<engine::input::InputSource>();
    if (!source) return;
    const engine::input::InputState& in = source->state();

    bool press_on_me = false;
    if (!in.pointer_pressed_this_frame()) {
        object().rotate(engine::Vec3(0.0f, static_cast<float>(Speed) * time().delta_time, 0.0f));
    } else {
        const engine::Object* hit = nullptr;
        const auto* cam = drawing_camera(engine());
        const auto* physics = engine().service<engine::physics::PhysicsSystem>();
        if (cam && physics)
            if (const auto ray = pointer_ray(*cam, in.pointer_position(), in.window_size()))
                if (const auto h = physics->raycast(ray->origin, ray->direction, k_ray_length)) hit = h->object;
        if (hit) {
            carname = hit->name();
            if (carname == k_drag_object) isDrag = true;
            press_on_me = hit == &object() || hit->is_descendant_of(&object());
        } else {
            isDrag = true;
        }
    }
    drag_.update(in, [&](glm::vec2) { return press_on_me; });
    if (isDrag && drag_.dragging()) {
        const float degrees = in.axis("Mouse X") * rotationSpeed;
        object().rotate_around(object().position(), engine::Vec3(0.0f, -1.0f, 0.0f), degrees);
    }
}

void CarRotate::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(Speed)
        .HR_FIELD(carname)
        .HR_FIELD(isDrag)
        .HR_FIELD(rotationSpeed);
}

}  // namespace game
