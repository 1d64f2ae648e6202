// Procedural low-poly meshes: primitives and the composed models the game places in its levels.
// Everything is flat-shaded (faces do not share vertices) and coloured per vertex. Y is up, models
// face +Z and stand on y = 0 unless a primitive says it is centred on the origin.
#pragma once

#include <string>
#include <vector>

#include "engine/render/mesh_data.h"

namespace engine::render {

// A movable part of a model: the sub-mesh that holds it and the point it turns about, in model space.
struct ModelPart {
    std::string name;
    int submesh = -1;
    glm::vec3 pivot{0.0f};
};

// A model is one mesh whose sub-meshes are its parts, so an animation layer can draw each part
// with its own matrix: model * translate(pivot) * rotation * translate(-pivot).
struct Model {
    MeshData mesh;
    std::vector<ModelPart> parts;

    // The part with that name, or nullptr.
    const ModelPart* part(const std::string& name) const;
};

struct CarLook {
    glm::vec4 body{0.85f, 0.12f, 0.10f, 1.0f};
    glm::vec4 cabin{0.92f, 0.92f, 0.95f, 1.0f};
    glm::vec4 glass{0.18f, 0.26f, 0.34f, 1.0f};
    glm::vec4 tyre{0.08f, 0.08f, 0.09f, 1.0f};
    glm::vec4 rim{0.75f, 0.75f, 0.78f, 1.0f};
};

struct PersonLook {
    glm::vec4 skin{0.92f, 0.74f, 0.60f, 1.0f};
    glm::vec4 shirt{0.20f, 0.45f, 0.85f, 1.0f};
    glm::vec4 trousers{0.20f, 0.22f, 0.30f, 1.0f};
};

namespace mesh_builder {

inline constexpr glm::vec4 white{1.0f};

// Primitives, centred on the origin; each is one sub-mesh named `name`.
MeshData box(const glm::vec3& size, const glm::vec4& colour = white, const std::string& name = "main");
// A ramp: full height at +Z, sloping down to nothing at -Z.
MeshData wedge(const glm::vec3& size, const glm::vec4& colour = white, const std::string& name = "main");
// Axis along Y.
MeshData cylinder(float radius, float height, int segments = 12, const glm::vec4& colour = white,
                  const std::string& name = "main");
// Base at -height/2, tip at +height/2.
MeshData cone(float radius, float height, int segments = 12, const glm::vec4& colour = white,
              const std::string& name = "main");
MeshData sphere(float radius, int rings = 6, int segments = 10, const glm::vec4& colour = white,
                const std::string& name = "main");
// `height` is the full length, caps included; axis along Y.
MeshData capsule(float radius, float height, int rings = 6, int segments = 10,
                 const glm::vec4& colour = white, const std::string& name = "main");
// In the XZ plane facing +Y, split into cells; uvs run 0..1 across it.
MeshData plane(const glm::vec2& size, int cells_x = 1, int cells_z = 1, const glm::vec4& colour = white,
               const std::string& name = "main");
// Ring in the XZ plane.
MeshData torus(float ring_radius, float tube_radius, int ring_segments = 16, int tube_segments = 8,
               const glm::vec4& colour = white, const std::string& name = "main");

// Composed models (stand on y = 0, face +Z).
// Parts: body, cabin, wheel_fl, wheel_fr, wheel_rl, wheel_rr (pivots at the wheel centres).
Model car(const CarLook& look = {});
// One wheel centred on the origin, axle along X, for cars that draw wheels apart from the body.
MeshData car_wheel(float radius = 0.36f, float width = 0.26f, const CarLook& look = {});
// Parts: head, torso, arm_l, arm_r, leg_l, leg_r (pivots at neck, hips, shoulders).
Model person(const PersonLook& look = {});
// Parts: body, tail, main_rotor, tail_rotor (rotor pivots at their hubs; the main rotor turns about
// Y, the tail rotor about X).
Model helicopter(const glm::vec4& colour = {0.95f, 0.75f, 0.10f, 1.0f});
MeshData tree(float height = 5.0f);
// A lumpy boulder; the same seed gives the same rock.
MeshData rock(float radius = 1.0f, unsigned seed = 1);
MeshData barrel(const glm::vec4& colour = {0.80f, 0.15f, 0.10f, 1.0f});
MeshData traffic_cone();
// Runs from z = 0 to z = length. Sub-meshes: "asphalt" (uv.x counts lanes across, 0..lanes, and uv.y
// is metres along, for painted lane marks), "lines" (edge lines), "kerbs".
MeshData road_segment(float length = 20.0f, float width = 8.0f, int lanes = 2);
MeshData checkpoint_arch(float width = 10.0f, float height = 5.0f,
                         const glm::vec4& colour = {0.10f, 0.65f, 0.95f, 1.0f});
// Two poles and a chequered banner between them.
MeshData finish_banner(float width = 10.0f, float height = 5.0f);

}  // namespace mesh_builder
}  // namespace engine::render
