// A truck that drives off through opening gates when the car comes, sheds the barrels it carries
// and from then on keeps dropping new pairs of barrels.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "game/setpieces/hazard_support.h"

namespace game {

class trucktriigger : public engine::Component {
    HR_COMPONENT(trucktriigger)

    // Seconds of game time after the car's entry, and after the first barrel's release.
    static constexpr double k_release_at[4] = {2.0, 2.5, 3.0, 3.5};
    static constexpr double k_detach_at[4] = {2.0, 2.5, 3.0, 3.5};
    static constexpr double k_spawn_period = 4.0;
    // Spawned barrels are cleared away after this long: the spawner never stops, and without a
    // limit ten minutes of it leave 600 barrels in the world and a physics step 300 times dearer.
    static constexpr double k_spawned_barrel_life = 20.0;

    engine::ObjectRef truck1;
    engine::ObjectRef gate1, gate2;
    engine::ObjectRef dropbarrel, dropbarrel1, dropbarrel2, dropbarrel3;
    engine::ObjectRef barrelpos, barrelpos1;

    void on_start() override;
    void on_trigger_enter(const engine::Contact& c) override;

    // Delayed calls.
    void dropingbarrel();
    void dropingbarrel1();
    void dropingbarrel2();
    void dropingbarrel3();
    void dropingbarrel10();
    void dropingbarrel11();
    void dropingbarrel12();
    void dropingbarrel13();
    void barrelcopy();
    void barrelcopykinematic();

private:
    void set_truck_going(bool on);
    void detach_step();
    engine::Object* copy_at(const engine::ObjectRef& original, std::string_view field, const engine::ObjectRef& at,
                            std::string_view at_field);

    // The two barrels spawned last.
    engine::ObjectRef newbarrel, newbarrel1;
    engine::FaultLog faults_;
};

}  // namespace game
