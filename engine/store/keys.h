// Builds the composite keys the game stores per car, per level or per scene object.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// The prefix followed directly by n in decimal, with no separator and no leading zeros:
// composite_key("PurchasedCar", 3) is "PurchasedCar3", composite_key("Tries", 10) is "Tries10".
std::string composite_key(std::string_view prefix, int n);

}  // namespace engine
