// The shipped car driving through each kind of zone the levels hold: whatever colliders make up
// the car (its body, and the sensor that answers "Player" look-ups), the car's trigger handlers run
// once for each entry and once for each exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "engine/core/engine.h"
#include "engine/physics/scene_physics.h"

using engine::Object;
using engine::Vec3;

namespace {

// Notes the trigger callbacks its object hears, as "enter Other"; the list outlives the car.
class ZoneCounter : public engine::Component {
public:
    std::shared_ptr<std::vector<std::string>> calls;
    void on_trigger_enter(const engine::Contact& c) override { calls->push_back("enter " + c.other->name()); }
    void on_trigger_exit(const engine::Contact& c) override { calls->push_back("exit " + c.other->name()); }
};

struct Zone {
    const char* prefab;
    const char* trigger;  // the object that carries the zone's trigger collider, within the prefab
    bool holds_car = false;  // parks the car where it stands: it never leaves
};

// Every trigger zone prefab the levels place.
const Zone k_zones[] = {
    {"setpieces/speed_booster", ""},   {"setpieces/slowmo_zone", ""},    {"setpieces/fall_blast", ""},
    {"setpieces/water_zone", ""},      {"setpieces/fire_zone", ""},      {"setpieces/checkpoint", "Trigger"},
    {"setpieces/coin", ""},            {"setpieces/nos_zone", ""},       {"setpieces/health_booster", ""},
    {"setpieces/glide_zone", ""},      {"setpieces/parking", "", true},        {"setpieces/finish_gate", ""},
};

TEST(CarZones, EachHandlerRunsOncePerEntryAndOncePerExit) {
    app::GameApp game(app::AppOptions::headless_run(HR_CONTENT_DIR));
    engine::Engine& e = game.engine();
    float x = 0.0f;
    int whole_passes = 0;
    for (const Zone& z : k_zones) {
        SCOPED_TRACE(z.prefab);
        x += 200.0f;  // each zone on its own patch, far from the others
        // References, not pointers: a zone handler may destroy the car (a blast) or its zone (a coin).
        engine::ObjectRef zone = &game.loader().instantiate(z.prefab);
        zone->set_position({x, 0, 0});
        engine::ObjectRef trigger = *z.trigger ? zone->find_descendant(z.trigger) : zone.get();
        ASSERT_TRUE(trigger);
        const std::string name = trigger->name();
        const Vec3 centre = trigger->position();
        engine::ObjectRef car = &game.loader().instantiate("cars/car0");
        ASSERT_NE(car->find_descendant("PlayerSensor"), nullptr);
        car->set_position(centre + Vec3(0, 0.5f, -30));
        auto counter = std::make_shared<std::vector<std::string>>();
        car->add_component<ZoneCounter>().calls = counter;
        game.run_frames(2);
        // Through the zone at about 54 km/h, body and sensor in and out at different steps.
        bool zone_stayed = trigger->active_in_hierarchy();
        for (float dz = -30; dz <= 30 && car && !car->is_destroyed(); dz += 0.25f) {
            car->set_position(centre + Vec3(0, 0.5f, dz));
            game.frame();
            zone_stayed = zone_stayed && trigger && trigger->active_in_hierarchy();
        }
        const bool car_stayed = car && !car->is_destroyed();
        auto count = [&](const std::string& what) { return std::count(counter->begin(), counter->end(), what); };
        EXPECT_LE(count("enter " + name), 1) << ::testing::PrintToString(*counter);
        EXPECT_LE(count("exit " + name), 1) << ::testing::PrintToString(*counter);
        // A zone used up on entry (a coin, a booster that comes back later) ends the overlap
        // silently; every other one is entered once and left once.
        if (zone_stayed && car_stayed) {
            ++whole_passes;
            EXPECT_EQ(count("enter " + name), 1) << ::testing::PrintToString(*counter);
            EXPECT_EQ(count("exit " + name), z.holds_car ? 0 : 1) << ::testing::PrintToString(*counter);
        }
        if (car) e.destroy(*car);
        if (zone) e.destroy(*zone);
        e.set_time_scale(1.0f);  // a slow-motion zone may have left the clock slowed
        game.run_frames(1);
    }
    EXPECT_GE(whole_passes, 6);
}

}  // namespace
