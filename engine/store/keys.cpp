// Composite keys: a fixed prefix and a decimal number.
#include "engine/store/keys.h"

#include <charconv>

namespace engine {

std::string composite_key(std::string_view prefix, int n) {
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
    (void)ec;  // an int always fits in 16 characters
    std::string key;
    key.reserve(prefix.size() + static_cast<size_t>(end - digits));
    key.append(prefix);
    key.append(digits, end);
    return key;
}

}  // namespace engine
