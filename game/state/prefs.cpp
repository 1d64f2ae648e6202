// The store handle every game component reads its stored keys through.
#include "game/state/prefs.h"

#include <memory>

#include <spdlog/spdlog.h>

#include "engine/store/keys.h"

namespace game {
namespace {
engine::SettingsStore* g_store = nullptr;
}

engine::SettingsStore& prefs() {
    if (!g_store) {
        // Tests that forget to set a store still get one; nothing from it outlives the process.
        static std::unique_ptr<engine::SettingsStore> fallback = engine::SettingsStore::open_in_memory();
        spdlog::warn("no settings store set; using one in memory");
        g_store = fallback.get();
    }
    return *g_store;
}

void set_prefs(engine::SettingsStore* store) { g_store = store; }

int32_t read(IntKey key) { return prefs().get_int(key.name, key.fallback); }
float read(FloatKey key) { return prefs().get_float(key.name, key.fallback); }
std::string read(TextKey key) { return prefs().get_string(key.name, key.fallback); }

void write(IntKey key, int32_t value) { prefs().set_int(key.name, value); }
void write(FloatKey key, float value) { prefs().set_float(key.name, value); }
void write(TextKey key, std::string_view value) { prefs().set_string(key.name, value); }

std::string composite_key_name(std::string_view prefix, int number) { return engine::composite_key(prefix, number); }

std::string composite_key_name(std::string_view prefix, std::string_view object_name) {
    std::string key;
    key.reserve(prefix.size() + object_name.size());
    key.append(prefix);
    key.append(object_name);
    return key;
}

}  // namespace game
