// Logger set-up and the capture sink the scenario runner reads.
#include "engine/core/log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <unordered_map>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include "engine/core/object.h"

namespace engine {
namespace {

// Worker threads log too, so the captured lines have their own lock.
class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Atomic because the flag is set without a lock while any logging thread may be reading it in
    // sink_it_.
    std::atomic<bool> on{false};

    // Swapping under the lock empties the buffer in one step, so a line logged meanwhile lands
    // either in this batch or in the next, never in both.
    std::vector<std::string> take() {
        std::lock_guard lock(lines_mutex_);
        std::vector<std::string> out;
        out.swap(lines_);
        return out;
    }

protected:
    // Builds the text by hand as level name, colon, payload, so the logger's pattern and its time
    // stamp never show in captured lines.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (!on) return;
        const auto level = spdlog::level::to_string_view(msg.level);
        std::string line(level.data(), level.size());
        line += ": ";
        line.append(msg.payload.data(), msg.payload.size());
        std::lock_guard lock(lines_mutex_);
        lines_.push_back(std::move(line));
    }
    void flush_() override {}

private:
    std::mutex lines_mutex_;
    std::vector<std::string> lines_;
};

// In front of the console and the log file: a line that comes again and again (every frame, say)
// is written a few times and then counted, so an hour of play adds lines by the minute, not by
// the frame. Lines count as the same when they differ only in their numbers ("X 2", "x 3.25").
// The scenario capture sits beside it, unfiltered: scenarios count every line.
class RepeatFilterSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit RepeatFilterSink(std::vector<spdlog::sink_ptr> outputs) : outputs_(std::move(outputs)) {}

protected:
    // The base class holds its mutex during this call, so the shape table needs no lock of its
    // own. For a line logged 60 times a second, the first 5 are written and about 595 are counted;
    // the first one after 10 s is written with that count appended and opens a 20 s window.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        const std::string_view payload(msg.payload.data(), msg.payload.size());
        const std::string key = shape_of(msg.level, payload);
        // Bounds memory: a new shape arriving at a full table empties it. Counts not yet reported
        // are lost, and each shape starts again with a fresh burst.
        if (shapes_.size() >= k_max_shapes && !shapes_.count(key)) shapes_.clear();
        Shape& s = shapes_[key];
        const auto now = msg.time;
        std::string note;
        // A new Shape has its window end at the clock's epoch, so its first line comes through
        // here and gets the 10 s window.
        if (now >= s.window_end) {
            if (s.suppressed > 0) {
                // The note must be built before the interval is doubled, since it names the length
                // of the window that has just ended.
                note = " [and " + std::to_string(s.suppressed) + " more lines like this in the last " +
                       std::to_string(static_cast<long long>(s.interval.count())) + " s]";
                // Successive windows run 10, 20, 40, 80, 160, 320 and then 600 s, where the cap
                // replaces 640.
                s.interval = std::min(s.interval * 2, k_longest_window);  // still coming: count for longer
            } else {
                // Nothing was held back in the last window, so the shape counts as calm and
                // returns to the short window.
                s.interval = k_first_window;
            }
            s.window_end = now + s.interval;
            s.written = 0;
            s.suppressed = 0;
        }
        if (s.written >= k_burst) {
            ++s.suppressed;
            return;
        }
        ++s.written;
        if (note.empty()) {
            // Calling a sink's log() directly skips the level test a logger makes, so it is made
            // here; otherwise the console's own level would have no effect.
            for (auto& out : outputs_)
                if (out->should_log(msg.level)) out->log(msg);
            return;
        }
        // The log_msg below only views this string, so it must stay alive until the outputs have
        // been called.
        const std::string text = std::string(payload) + note;
        spdlog::details::log_msg noted(msg.time, msg.source, msg.logger_name, msg.level, text);
        noted.thread_id = msg.thread_id;
        for (auto& out : outputs_)
            if (out->should_log(msg.level)) out->log(noted);
    }
    void flush_() override {
        for (auto& out : outputs_) out->flush();
    }
    void set_pattern_(const std::string& pattern) override {
        for (auto& out : outputs_) out->set_pattern(pattern);
    }
    // A formatter has a single owner, so each output gets its own clone.
    void set_formatter_(std::unique_ptr<spdlog::formatter> formatter) override {
        for (auto& out : outputs_) out->set_formatter(formatter->clone());
    }

private:
    using Seconds = std::chrono::seconds;
    static constexpr int k_burst = 5;                  // lines of one shape written per window
    static constexpr Seconds k_first_window{10};
    static constexpr Seconds k_longest_window{600};
    static constexpr std::size_t k_max_shapes = 4096;  // distinct shapes remembered

    struct Shape {
        spdlog::log_clock::time_point window_end{};
        Seconds interval{k_first_window};
        int written = 0;
        uint64_t suppressed = 0;
    };

    // The level leads the key, so the same text at two levels is counted separately. Each number
    // becomes one '#': "x 3.25" and "x 10" both end in "x #". A point, 'e' or minus is absorbed
    // only after a digit, so "-5" gives "-#" and stays apart from "5".
    static std::string shape_of(spdlog::level::level_enum level, std::string_view text) {
        std::string key(1, static_cast<char>('0' + static_cast<int>(level)));
        key.reserve(text.size() + 1);
        bool in_number = false;
        for (char c : text) {
            const bool digit = c >= '0' && c <= '9';
            if (digit || (in_number && (c == '.' || c == 'e' || c == '-'))) {
                if (!in_number) key.push_back('#');
                in_number = true;
                continue;
            }
            in_number = false;
            key.push_back(c);
        }
        return key;
    }

    std::vector<spdlog::sink_ptr> outputs_;
    std::unordered_map<std::string, Shape> shapes_;
};

// Created on first use and then shared, so capture state and lines carry over if the logger is set
// up again.
std::shared_ptr<CaptureSink>& capture_sink() {
    static std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();
    return sink;
}

bool g_initialised = false;

}  // namespace

std::shared_ptr<spdlog::sinks::sink> make_repeat_filter(std::vector<spdlog::sink_ptr> outputs) {
    return std::make_shared<RepeatFilterSink>(std::move(outputs));
}

void init_logging(const std::filesystem::path& log_file, bool quiet_console, bool verbose_console) {
    std::vector<spdlog::sink_ptr> outputs;
    auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    // Quiet wins when both flags are set.
    console->set_level(quiet_console     ? spdlog::level::warn
                       : verbose_console ? spdlog::level::debug
                                         : spdlog::level::info);
    outputs.push_back(console);
    if (!log_file.empty()) {
        try {
            // The true argument truncates the file, so it holds only the current run.
            outputs.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(log_file.string(), true));
        } catch (const spdlog::spdlog_ex& e) {
            // A read-only data directory must not stop the game; the console still has everything.
            console->log(spdlog::details::log_msg("hazardrun", spdlog::level::warn,
                                                  std::string("cannot open log file: ") + e.what()));
        }
    }
    std::vector<spdlog::sink_ptr> sinks{make_repeat_filter(std::move(outputs)), capture_sink()};
    auto logger = std::make_shared<spdlog::logger>("hazardrun", sinks.begin(), sinks.end());
    // The logger must let debug lines through for the file and the capture; the console narrows
    // them with its own level.
    logger->set_level(spdlog::level::debug);
    logger->set_pattern("[%H:%M:%S.%e] [%l] %v");
    spdlog::set_default_logger(logger);
    g_initialised = true;
}

void set_log_capture(bool on) {
    // Until a logger is installed the capture sink is attached to nothing and would stay empty.
    if (!g_initialised) init_logging();
    capture_sink()->on = on;
}

std::vector<std::string> take_captured_log() {
    return capture_sink()->take();
}

bool guarded(std::string_view caller, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        spdlog::error("exception in {}: {}", caller, e.what());
    } catch (...) {
        spdlog::error("unknown exception in {}", caller);
    }
    return false;
}

bool guarded(const Object* caller, const std::function<void()>& body) {
    // The path is built before the body runs, so the log can still name the caller if the body
    // destroys it.
    return guarded(caller ? caller->path() : std::string("<no object>"), body);
}

}  // namespace engine
