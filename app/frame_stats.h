// Frame-time percentiles for --stats and benchmarks (medians and tails, never averages).
#pragma once

#include <string>
#include <vector>

namespace app {

class FrameStats {
public:
    void add(double seconds) { samples_.push_back(seconds); }
    size_t count() const { return samples_.size(); }
    // q in 0..1 (0.5 median, 0.99 p99), in seconds; 0 with no samples.
    double percentile(double q) const;
    double max() const;
    std::string summary() const;  // "frames 600: median 0.21 ms, p95 ..., p99 ..., max ..."

private:
    std::vector<double> samples_;
};

}  // namespace app
