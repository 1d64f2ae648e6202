// A prop that shatters into its triangles when its object is switched on: each triangle becomes a
// small physics piece blown away from near the prop's centre, and the pieces vanish after 5 to 10 s.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fault_log.h"
#include "engine/core/reflection.h"
#include "engine/core/routine.h"

namespace game {

class TriangleExplosion : public engine::Component {
    HR_COMPONENT(TriangleExplosion)

    static constexpr int k_strength_min = 300, k_strength_end = 500;  // whole numbers, 500 excluded
    static constexpr float k_blast_radius = 5.0f;
    static constexpr float k_piece_life_min = 5.0f, k_piece_life_spread = 5.0f;
    static constexpr double k_hidden_before_destroy = 1.0;
    // A piece that has come to rest sleeps after this long (not the physics default of 2 s), so
    // five hundred pieces on the ground stop costing a physics step soon after they land.
    static constexpr float k_piece_sleep_after = 0.5f;

    // Whether the shattered prop is destroyed 1 s after it shatters (else left hidden, without collision).
    bool shater = false;

    void on_enable() override;
    // The shattering, as a timed routine; `destroy` says whether the prop goes at its end.
    engine::Routine SplitMesh(bool destroy);

private:
    engine::FaultLog faults_;
};

}  // namespace game
