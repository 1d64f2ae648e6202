// The developer log's repeat filter: an hour of lines logged every frame adds a few hundred lines
// to the log file, not hundreds of thousands, while a line that comes once is always written.
#include <chrono>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include "engine/core/log.h"

namespace {

size_t lines_in(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

TEST(LogRepeatFilter, AnHourOfPerFrameLinesAddsAFewHundredLinesAndRareLinesAllArrive) {
    std::ostringstream out;
    auto file = std::make_shared<spdlog::sinks::ostream_sink_st>(out);
    auto filter = engine::make_repeat_filter({file});
    filter->set_pattern("%v");
    const auto start = spdlog::log_clock::now();
    auto log = [&](double at_s, spdlog::level::level_enum level, const std::string& text) {
        spdlog::details::log_msg msg(start + std::chrono::duration_cast<spdlog::log_clock::duration>(
                                                 std::chrono::duration<double>(at_s)),
                                     {}, "hazardrun", level, text);
        filter->log(msg);
    };
    // An hour at 60 frames a second: the markers' two debug lines each frame (one clamped, one
    // raw), and a level start now and then.
    constexpr int k_frames = 60 * 3600;
    int rare = 0;
    for (int f = 0; f < k_frames; ++f) {
        const double t = f / 60.0;
        log(t, spdlog::level::debug, "MarkerLeft: X 2");
        log(t, spdlog::level::debug, "MarkerLeft: x " + std::to_string(1.0 + (f % 97) * 0.01));
        if (f % (60 * 300) == 0) {
            log(t, spdlog::level::info, "level " + std::to_string(++rare) + " started: a line that comes once");
        }
    }
    const std::string text = out.str();
    EXPECT_LT(lines_in(text), 300u) << "an hour of per-frame lines wrote " << lines_in(text) << " lines";
    EXPECT_NE(text.find("MarkerLeft: X 2\n"), std::string::npos);
    EXPECT_NE(text.find("more lines like this in the last"), std::string::npos);
    for (int i = 1; i <= rare; ++i)
        EXPECT_NE(text.find("level " + std::to_string(i) + " started"), std::string::npos) << i;
}

}  // namespace
