// A taunter draws its three reaction ranges when it first starts: whole numbers, each in its own band,
// so attacking < picking < reactive holds for every draw.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/engine.h"
#include "engine/store/settings_store.h"
#include "game/characters/CharacterAITaunters.h"
#include "game/characters/register.h"
#include "game/state/prefs.h"

namespace {

TEST(TaunterRanges, EveryDrawKeepsAttackingBelowPickingBelowReactive) {
    auto store = engine::SettingsStore::open_in_memory();
    game::set_prefs(store.get());
    std::set<float> reactive, picking, attacking;
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        engine::Engine eng(engine::EngineConfig{true, seed});
        game::register_characters_types(eng.types());
        auto& figure = eng.create_object("Taunter" + std::to_string(seed));
        auto& t = figure.add_component<game::CharacterAITaunters>();
        t.idleAnimations = {"idle"};
        t.tauntAnimations = {"taunt"};
        eng.run_headless_frame();
        ASSERT_LT(t.attackingDistance, t.pickingThingsDistance) << "seed " << seed;
        ASSERT_LT(t.pickingThingsDistance, t.reactiveDistance) << "seed " << seed;
        reactive.insert(t.reactiveDistance);
        picking.insert(t.pickingThingsDistance);
        attacking.insert(t.attackingDistance);
        // Its three keys start cleared.
        EXPECT_EQ(store->get_int("TauntAnimation" + figure.name(), -1), 0);
        EXPECT_EQ(store->get_int("AnimationIdle" + figure.name(), -1), 0);
        EXPECT_EQ(store->get_string("Animation" + figure.name(), "unset"), "");
    }
    // Both ends of each band come up, and nothing outside it.
    EXPECT_EQ(reactive, (std::set<float>{25, 26, 27, 28, 29, 30, 31, 32, 33, 34}));
    EXPECT_EQ(picking, (std::set<float>{15, 16, 17, 18, 19, 20, 21, 22, 23, 24}));
    EXPECT_EQ(attacking, (std::set<float>{5, 6, 7, 8, 9}));
    game::set_prefs(nullptr);
}

}  // namespace
