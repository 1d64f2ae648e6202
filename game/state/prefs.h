// The game's stored keys live in the one settings store; game code reaches it through prefs().
#pragma once

#include <string>
#include <string_view>

#include "engine/store/settings_store.h"

namespace game {

// The running game's store. Set once at start-up by the app (and by tests).
engine::SettingsStore& prefs();
void set_prefs(engine::SettingsStore* store);

// "PurchasedCar" + 3 -> "PurchasedCar3"; "Tries" + 12 -> "Tries12".
std::string key_with_number(std::string_view prefix, int number);

}  // namespace game
