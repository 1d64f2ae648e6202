// Frame-time percentiles for --stats and benchmarks (medians and tails, never averages), kept in a
// fixed-size histogram so that a run of any length costs the same memory.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace app {

class FrameStats {
public:
    // Buckets grow by 1 % from 1 µs: a percentile is within 1 % of the true frame time (times
    // below 1 µs count in the first bucket, above ~20 s in the last). The maximum is exact.
    static constexpr double k_lowest = 1e-6;
    static constexpr double k_growth = 1.01;
    static constexpr size_t k_buckets = 1700;

    void add(double seconds);
    uint64_t count() const { return count_; }
    // q in 0..1 (0.5 median, 0.99 p99), in seconds; 0 with no samples.
    double percentile(double q) const;
    double max() const { return max_; }
    double min() const { return count_ ? min_ : 0.0; }
    double total() const { return total_; }  // the sum of every frame time, in seconds
    std::string summary() const;  // "frames 600: median 0.21 ms, p95 ..., p99 ..., max ..."

private:
    static size_t bucket_of(double seconds);
    std::array<uint64_t, k_buckets> buckets_{};
    uint64_t count_ = 0;
    double min_ = 0.0, max_ = 0.0;
    double total_ = 0.0;
};

}  // namespace app
