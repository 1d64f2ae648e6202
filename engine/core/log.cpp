// Logger set-up and the capture sink the scenario runner reads.
#include "engine/core/log.h"

#include <atomic>
#include <mutex>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include "engine/core/object.h"

namespace engine {
namespace {

// Worker threads log too, so the captured lines have their own lock.
class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::atomic<bool> on{false};

    std::vector<std::string> take() {
        std::lock_guard lock(lines_mutex_);
        std::vector<std::string> out;
        out.swap(lines_);
        return out;
    }

protected:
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

std::shared_ptr<CaptureSink>& capture_sink() {
    static std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();
    return sink;
}

bool g_initialised = false;

}  // namespace

void init_logging(const std::filesystem::path& log_file, bool quiet_console, bool verbose_console) {
    std::vector<spdlog::sink_ptr> sinks;
    auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    console->set_level(quiet_console     ? spdlog::level::warn
                       : verbose_console ? spdlog::level::debug
                                         : spdlog::level::info);
    sinks.push_back(console);
    sinks.push_back(capture_sink());
    if (!log_file.empty()) {
        try {
            sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(log_file.string(), true));
        } catch (const spdlog::spdlog_ex& e) {
            // A read-only data directory must not stop the game; the console still has everything.
            console->log(spdlog::details::log_msg("hazardrun", spdlog::level::warn,
                                                  std::string("cannot open log file: ") + e.what()));
        }
    }
    auto logger = std::make_shared<spdlog::logger>("hazardrun", sinks.begin(), sinks.end());
    logger->set_level(spdlog::level::debug);
    logger->set_pattern("[%H:%M:%S.%e] [%l] %v");
    spdlog::set_default_logger(logger);
    g_initialised = true;
}

void set_log_capture(bool on) {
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
    return guarded(caller ? caller->path() : std::string("<no object>"), body);
}

}  // namespace engine
