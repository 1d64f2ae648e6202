// Helpers shared by the level-play components.
#include "game/play/play_support.h"

#include <algorithm>

namespace game {

// Guards the index lookups of the level-play components. One helper pulls a stored index into
// range; the other fetches an entry without clamping and answers null for a bad index or an empty
// slot. They can be chained, because the -1 for an empty list fails the range check in entry, so a
// caller needs only the null test.
int clamp_stored_index(int value, size_t size, std::string_view key, const engine::Component& who) {
    if (size == 0) {
        spdlog::error("{}: no entries for stored \"{}\" = {}", who.describe(), key, value);
        return -1;
    }
    const int last = static_cast<int>(size) - 1;
    // With 5 entries, 7 becomes 4 and -2 becomes 0. The empty list has to be gone by here, since
    // clamp requires an upper bound no lower than 0.
    const int clamped = std::clamp(value, 0, last);
    if (clamped != value)
        spdlog::warn("{}: stored \"{}\" = {} is outside 0..{}; using {}", who.describe(), key, value, last, clamped);
    return clamped;
}

engine::Object* entry(const std::vector<engine::ObjectRef>& list, int index, std::string_view field,
                      const engine::Component& who) {
    if (index < 0 || index >= static_cast<int>(list.size())) {
        spdlog::error("{}: field '{}' has no entry {} (it has {})", who.describe(), field, index, list.size());
        return nullptr;
    }
    engine::Object* o = list[static_cast<size_t>(index)].get();
    if (!o) spdlog::error("{}: field '{}' entry {} is empty", who.describe(), field, index);
    return o;
}

}  // namespace game
