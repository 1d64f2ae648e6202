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

std::string key_with_number(std::string_view prefix, int number) { return engine::composite_key(prefix, number); }

}  // namespace game
