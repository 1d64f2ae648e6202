// The developer log (spdlog: console and a file in the data directory) and the guarded-block helper.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/spdlog.h>

namespace engine {

class Object;

// Sets up the default logger: console plus, when `log_file` is given, a file. Idempotent.
// `verbose_console` shows debug lines on the console too (the file always has them).
void init_logging(const std::filesystem::path& log_file = {}, bool quiet_console = false,
                  bool verbose_console = false);

// The filter in front of the console and the log file: a line repeated with only its numbers
// changed (every frame, say) is written a few times, then counted, and the count is written with
// the next such line once its window is over (10 s, doubling to 10 min while the lines keep
// coming). Made by init_logging; here for tests.
std::shared_ptr<spdlog::sinks::sink> make_repeat_filter(std::vector<spdlog::sink_ptr> outputs);

// Lines logged since the last call, for the scenario state dump. Kept only while capture is on.
void set_log_capture(bool on);
std::vector<std::string> take_captured_log();

// Runs `body`; an exception is logged with the calling object's name and swallowed, so a failing
// service call never takes the game down. Returns false when something was thrown.
bool guarded(std::string_view caller, const std::function<void()>& body);
bool guarded(const Object* caller, const std::function<void()>& body);

}  // namespace engine
