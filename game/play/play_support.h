// Small helpers the level-play components share: coin arithmetic, guarded index lookups and
// finding the scene's level controller.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/refs.h"

namespace game {

// Prices and payouts of level play.
inline constexpr int32_t k_respawn_price = 5000;
inline constexpr int32_t k_refuel_price = 5000;
inline constexpr int32_t k_extra_time_price = 5000;
inline constexpr int32_t k_finish_bonus = 5000;
inline constexpr int32_t k_coin_pickup = 500;

// The balance is a 32-bit count: a payout that would overflow it stops at the largest value instead
// of wrapping round to a negative balance.
inline int32_t add_coins_saturating(int32_t balance, int32_t coins) {
    const int64_t sum = static_cast<int64_t>(balance) + static_cast<int64_t>(coins);
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

// A stored index ("CurrentLevel", "SelectedCar") brought into the range of the scene's array, with a
// log line when it had to be moved. An empty array gives -1.
int clamp_stored_index(int value, size_t size, std::string_view key, const engine::Component& who);

// The entry of a per-level or per-car array, or nullptr with a log line naming the field.
engine::Object* entry(const std::vector<engine::ObjectRef>& list, int index, std::string_view field,
                      const engine::Component& who);

// A scene reference that must be filled: false (and a log line) when it is empty.
template <class Ref>
bool require(const Ref& ref, std::string_view field, const engine::Component& who) {
    if (ref) return true;
    spdlog::error("{}: field '{}' is empty", who.describe(), field);
    return false;
}

inline void set_active(const engine::ObjectRef& ref, bool active) {
    if (ref) ref->set_active(active);
}

}  // namespace game
