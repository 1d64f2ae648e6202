// Nearest-rank percentiles over the recorded frame times.
#include "app/frame_stats.h"

#include <algorithm>
#include <cmath>

#include <spdlog/fmt/fmt.h>

namespace app {

double FrameStats::percentile(double q) const {
    if (samples_.empty()) return 0.0;
    std::vector<double> s = samples_;
    std::sort(s.begin(), s.end());
    const auto rank = static_cast<size_t>(std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(s.size())));
    return s[std::min(s.size() - 1, rank == 0 ? 0 : rank - 1)];
}

double FrameStats::max() const {
    return samples_.empty() ? 0.0 : *std::max_element(samples_.begin(), samples_.end());
}

std::string FrameStats::summary() const {
    return fmt::format("frames {}: median {:.3f} ms, p95 {:.3f} ms, p99 {:.3f} ms, max {:.3f} ms", samples_.size(),
                       percentile(0.5) * 1e3, percentile(0.95) * 1e3, percentile(0.99) * 1e3, max() * 1e3);
}

}  // namespace app
