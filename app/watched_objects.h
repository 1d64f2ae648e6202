// Objects that headless runs watch by path every frame, looked up once rather than each time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/refs.h"

namespace app {

// A found object is held until it is destroyed; a missing one is looked for again only once the
// scene has changed (a load, or objects created or destroyed).
class Watched {
public:
    explicit Watched(engine::Engine& e) : engine_(e) {}

    // True when the object exists and is active in the hierarchy.
    bool is_up(const std::string& path) {
        engine::Object* o = find(path);
        return o && o->active_in_hierarchy();
    }

    // The object at `path`, or null (always null for an empty path).
    engine::Object* find(const std::string& path) {
        if (path.empty()) return nullptr;
        Entry& entry = entries_[path];
        if (engine::Object* o = entry.ref.get()) return o;
        const uint64_t loads = engine_.scene_load_count();
        const size_t objects = engine_.object_count();
        // (A found object that has gone is looked for again at once: a respawned panel.)
        if (entry.looked && !entry.found && entry.loads == loads && entry.objects == objects) return nullptr;
        entry.looked = true;
        entry.loads = loads;
        entry.objects = objects;
        entry.ref = engine_.find_by_path(path);
        entry.found = static_cast<bool>(entry.ref);
        return entry.ref.get();
    }

private:
    struct Entry {
        engine::ObjectRef ref;
        bool looked = false;
        bool found = false;
        uint64_t loads = 0;
        size_t objects = 0;
    };
    engine::Engine& engine_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace app
