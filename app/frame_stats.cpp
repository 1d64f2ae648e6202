// Nearest-rank percentiles over a log-spaced histogram of the recorded frame times.
#include "app/frame_stats.h"

#include <algorithm>
#include <cmath>

#include <spdlog/fmt/fmt.h>

namespace app {

namespace {
const double k_log_growth = std::log(FrameStats::k_growth);
}

// Bucket b from 1 up starts at k_lowest * k_growth^(b-1). For 1 ms, ln(1000) / ln(1.01) is about
// 694.2, which gives bucket 695.
size_t FrameStats::bucket_of(double seconds) {
    if (!(seconds > k_lowest)) return 0;  // also NaN
    const double b = std::floor(std::log(seconds / k_lowest) / k_log_growth) + 1.0;
    // Compared as a double, before the cast, so a huge value lands in the last bucket.
    return b >= static_cast<double>(k_buckets - 1) ? k_buckets - 1 : static_cast<size_t>(b);
}

void FrameStats::add(double seconds) {
    // A bad sample still counts as a frame, but as 0, so it cannot spoil the total.
    if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
    ++buckets_[bucket_of(seconds)];
    if (count_ == 0) {
        min_ = max_ = seconds;
    } else {
        min_ = std::min(min_, seconds);
        max_ = std::max(max_, seconds);
    }
    ++count_;
    total_ += seconds;
}

double FrameStats::percentile(double q) const {
    if (count_ == 0) return 0.0;
    const auto rank = static_cast<uint64_t>(std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(count_)));
    // Five samples at q 0.5 give a rank of ceil(2.5) = 3, the third smallest; q 0 is raised to
    // rank 1.
    const uint64_t wanted = std::max<uint64_t>(rank, 1);
    uint64_t seen = 0;
    for (size_t b = 0; b < k_buckets; ++b) {
        seen += buckets_[b];
        if (seen < wanted) continue;
        if (b == 0) return min_;
        // The middle of the bucket, never outside what was seen.
        const double lo = k_lowest * std::pow(k_growth, static_cast<double>(b - 1));
        // The middle is geometric, matching the log spacing, so it lies about 0.5 % from either
        // edge.
        return std::clamp(lo * std::sqrt(k_growth), min_, max_);
    }
    return max_;
}

std::string FrameStats::summary() const {
    return fmt::format("frames {}: median {:.3f} ms, p95 {:.3f} ms, p99 {:.3f} ms, max {:.3f} ms", count_,
                       percentile(0.5) * 1e3, percentile(0.95) * 1e3, percentile(0.99) * 1e3, max() * 1e3);
}

}  // namespace app
