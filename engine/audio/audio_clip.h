// A sound held in memory as mono float samples, ready for the mixer.
#pragma once

#include <string>
#include <vector>

namespace engine::audio {

// The mixer's output rate; clips at another rate are resampled on the fly.
inline constexpr int k_mix_rate = 48000;

struct AudioClip {
    std::string name;
    int sample_rate = k_mix_rate;
    std::vector<float> samples;  // mono, nominally within -1..1
    bool loopable = false;       // written so that the last sample runs on into the first

    double duration_seconds() const {
        return sample_rate > 0 ? static_cast<double>(samples.size()) / sample_rate : 0.0;
    }
};

}  // namespace engine::audio
