// The game's one random generator: uniform draws, integer ranges exclude the upper bound.
#pragma once

#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 0x5eed) : gen_(seed) {}

    void seed(uint64_t s) { gen_.seed(s); }
    // Uniform integer in [lo, hi); returns lo when the range is empty, like the engines we follow.
    int range(int lo, int hi);
    // Uniform float in [lo, hi].
    float range(float lo, float hi);
    // Uniform float in [0, 1].
    float value() { return range(0.0f, 1.0f); }

private:
    std::mt19937_64 gen_;
};

}  // namespace engine
