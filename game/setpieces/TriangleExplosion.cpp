// All pieces of one explosion are made in one frame, so a prop of many triangles costs one long
// frame: the effect is meant for low-poly props. Each piece keeps the prop's rotation but not its
// scale, and stands where its triangle was on the unscaled prop.
#include "game/setpieces/TriangleExplosion.h"

#include <string>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/scene_physics.h"
#include "engine/render/mesh_access.h"
#include "engine/render/scene_components.h"

namespace game {

using engine::physics::BoxCollider;
using engine::physics::Collider;
using engine::physics::Rigidbody;
using engine::render::MeshFilter;
using engine::render::MeshRenderer;

void TriangleExplosion::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name).HR_FIELD(shater);
}

void TriangleExplosion::on_enable() {
    TriangleExplosion* first = object().get_component<TriangleExplosion>();
    first->start_routine(first->SplitMesh(shater));
}

engine::Routine TriangleExplosion::SplitMesh(bool destroy) {
    engine::Object& self = object();
    // This engine has no skinned renderer, so a prop with a mesh filter always waits one frame here,
    // as an ordinary prop does.
    co_await engine::next_frame();

    if (auto* collider = self.get_component<Collider>()) collider->set_enabled(false);

    const MeshFilter* filter = self.get_component<MeshFilter>();
    const MeshRenderer* renderer = self.get_component<MeshRenderer>();
    if (filter) {
        const engine::render::MeshData& mesh = filter->mesh();
        engine::Random& random = engine().random();
        const engine::Vec3 at = self.position();
        const engine::Quat facing = self.rotation();
        for (size_t s = 0; s < engine::render::submesh_count(mesh); ++s) {
            const auto& list = engine::render::submesh_triangles(mesh, s);
            for (size_t i = 0; i + 2 < list.size(); i += 3) {
                // The piece stands on its own triangle: its mesh is moved so that the box around it
                // (and so its centre of mass) sits on the piece's origin. It spins about itself and
                // rests flat, and its collider is a plain box rather than one held off-centre.
                engine::render::MeshData piece_mesh =
                    engine::render::triangle_piece(mesh, list[i], list[i + 1], list[i + 2]);
                const engine::Vec3 middle = piece_mesh.bounds().centre();
                for (engine::Vec3& p : piece_mesh.positions) p -= middle;
                engine::Object& piece = engine::render::spawn_mesh_piece(
                    engine(), "Triangle " + std::to_string(i / 3), std::move(piece_mesh), at + facing * middle,
                    facing, {renderer}, "Particle", 1.0f, 0.02f, k_piece_sleep_after);
                piece.get_component<BoxCollider>()->center = engine::Vec3(0.0f);
                const engine::Vec3 centre =
                    at + engine::Vec3(random.range(-0.5f, 0.5f), random.range(0.0f, 0.5f), random.range(-0.5f, 0.5f));
                const int strength = random.range(k_strength_min, k_strength_end);
                piece.get_component<Rigidbody>()->add_explosion_force(static_cast<float>(strength), centre,
                                                                       k_blast_radius, 0.0f);
                engine().destroy(piece, k_piece_life_min + random.range(0.0f, k_piece_life_spread));
            }
        }
    }

    if (auto* r = self.get_component<MeshRenderer>()) {
        r->set_enabled(false);
    } else {
        faults_.report(*this, "the shattering prop has no MeshRenderer");
    }

    co_await engine::wait_seconds(k_hidden_before_destroy);
    if (destroy) engine().destroy(self);
}

}  // namespace game
