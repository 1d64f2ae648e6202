// The game's stored keys live in the one settings store; game code reads and writes them by their
// entry in game/state/keys.h through read() and write().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/store/settings_store.h"
#include "game/state/keys.h"

namespace game {

// The running game's store. Set once at start-up by the app (and by tests).
engine::SettingsStore& prefs();
void set_prefs(engine::SettingsStore* store);

// The stored value, or the key's fallback while it is unset (or holds another type).
int32_t read(IntKey key);
float read(FloatKey key);
std::string read(TextKey key);

void write(IntKey key, int32_t value);
void write(FloatKey key, float value);
void write(TextKey key, std::string_view value);

}  // namespace game
