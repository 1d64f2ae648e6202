// Uniform draws on a 64-bit Mersenne Twister; the same seed gives the same run on every platform.
#include "engine/core/random.h"

namespace engine {

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    // Our own reduction: std::uniform_int_distribution differs between standard libraries.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
    return lo + static_cast<int>(gen_() % span);
}

float Random::range(float lo, float hi) {
    const double unit = static_cast<double>(gen_() >> 11) * (1.0 / 9007199254740991.0);
    return static_cast<float>(lo + (hi - lo) * unit);
}

}  // namespace engine
