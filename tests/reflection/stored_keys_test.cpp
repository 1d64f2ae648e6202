// The stored-key catalogue: names exactly as stored data has them, composite keys, and the
// fallback of a key that was never written.
#include <gtest/gtest.h>

#include "game/state/keys.h"
#include "game/state/prefs.h"

namespace {

TEST(StoredKeys, NamesAreSpelledAsStoredDataHasThem) {
    // Stores written by earlier versions hold these spellings: they are not typos to fix.
    EXPECT_EQ(game::keys::CarriermMode.name, "CarriermMode");
    EXPECT_EQ(game::keys::TimeTraimMode.name, "TimeTraimMode");
    EXPECT_EQ(game::keys::UnlockLevel_TrainigMode.name, "UnlockLevel_TrainigMode");
    EXPECT_EQ(game::keys::ReSpawn.name, "ReSpawn");
}

TEST(StoredKeys, CompositeKeysJoinPrefixAndNumberOrName) {
    const struct {
        std::string built, want;
    } cases[] = {
        {game::keys::PurchasedCar(0).name, "PurchasedCar0"},
        {game::keys::PurchasedCar(3).name, "PurchasedCar3"},
        {game::keys::Tries(10).name, "Tries10"},
        {game::keys::Tries(-1).name, "Tries-1"},
        {game::keys::AnimationIdle("Girl 2").name, "AnimationIdleGirl 2"},
        {game::keys::TauntAnimation("Taunter").name, "TauntAnimationTaunter"},
        {game::keys::Animation("").name, "Animation"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.built, c.want);
}

TEST(StoredKeys, ReadsGiveTheFallbackUntilWritten) {
    auto store = engine::SettingsStore::open_in_memory();
    game::set_prefs(store.get());
    EXPECT_FLOAT_EQ(game::read(game::keys::Volume), 1.0f);
    EXPECT_EQ(game::read(game::keys::TotalCash), 0);
    EXPECT_EQ(game::read(game::keys::Animation("Girl")), "");

    game::write(game::keys::Volume, 0.25f);
    game::write(game::keys::PurchasedCar(2), 1);
    game::write(game::keys::Animation("Girl"), "taunt");
    EXPECT_FLOAT_EQ(store->get_float("Volume", 1.0f), 0.25f);
    EXPECT_EQ(store->get_int("PurchasedCar2", 0), 1);
    EXPECT_EQ(game::read(game::keys::Animation("Girl")), "taunt");
    EXPECT_EQ(game::read(game::keys::Animation("Boy")), "");

    // A key holding another type reads as the fallback, as any reader of the store sees it.
    store->set_string("TotalCash", "lots");
    EXPECT_EQ(game::read(game::keys::TotalCash), 0);
    game::set_prefs(nullptr);
}

}  // namespace
