// What the ground under a wheel is made of: its grip and its rolling resistance. Put a `Surface` on a
// ground object (or a parent of its colliders); a wheel on a collider whose object and parents carry
// none is on road.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/registration.h"

namespace engine {
class Object;
}

namespace pkg::vehicle {

// The grip and drag a kind of ground has unless its Surface says otherwise.
struct SurfaceFeel {
    float grip = 1.0f;   // multiplier on the tyre's friction
    float drag = 0.0f;   // rolling-resistance coefficient, on top of the car's own rolling
};

// "road", "grass", "sand", "snow", "gravel", "dirt"; nullopt for any other name.
std::optional<SurfaceFeel> surface_feel(std::string_view kind);

class Surface : public engine::Component {
    HR_COMPONENT(Surface)
public:
    static constexpr float k_from_kind = -1.0f;

    std::string kind = "road";
    float grip = k_from_kind;  // a negative value (or none given) takes the kind's
    float drag = k_from_kind;

    // The kind's values where the fields give none; an unknown kind is logged once and drives as road.
    SurfaceFeel feel() const;
    bool is_road() const { return kind == "road" || !surface_feel(kind); }

    void on_create() override;

private:
    bool warned_ = false;
};

// The Surface on `object` or its nearest parent that has one, or nullptr (road).
const Surface* find_surface(const engine::Object* object);

}  // namespace pkg::vehicle
