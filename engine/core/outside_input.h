// What the game does with anything that comes from outside it (a file named on the command line,
// a downloaded document, a server's answer) before using it: files are read only when they are
// regular files and only up to a cap, and text is made safe to print before it reaches the log,
// a journal or the screen.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Plenty for any document, configuration or inventory the game reads.
inline constexpr std::size_t k_max_outside_file_bytes = 1 << 20;

enum class FileReadStatus { ok, missing, not_a_file, too_large, unreadable };

struct FileRead {
    FileReadStatus status = FileReadStatus::unreadable;
    std::string reason;  // "it is a folder, not a file", "No such file or directory", ...
    std::string error;   // the file and the reason: "<path>: it is a folder, not a file"
    bool ok() const { return status == FileReadStatus::ok; }
};

// Reads `file` whole into `out`. A folder, FIFO, socket or device is refused without waiting on
// it, and a file longer than `max_bytes` is refused without reading past the cap.
FileRead read_regular_file(const std::filesystem::path& file, std::string& out,
                           std::size_t max_bytes = k_max_outside_file_bytes);

// Outside text fit for one log line, a journal entry or a label: control characters (newline and
// ESC included), bytes that are not UTF-8 and backslashes come out as "\xNN" escapes, and past
// `max_chars` bytes the rest is cut off and counted.
std::string printable(std::string_view text, std::size_t max_chars = 200);

}  // namespace engine
