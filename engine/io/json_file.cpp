// Parsing JSON with a nesting limit and reading JSON files.
#include "engine/io/json_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/json_preview.h"
#include "engine/core/outside_input.h"

namespace engine::io {

namespace {

// Far more than any scene or scenario the game has; a file past it is not one of them.
constexpr std::size_t max_json_file_bytes = 64u << 20;

// The deepest nesting in `text`, measured without building anything; throws at the first
// bracket past the limit. Brackets inside strings (and comments, where allowed) do not count.
void check_depth(std::string_view text, const JsonOptions& options) {
    int depth = 0;
    size_t line = 1, line_start = 0;
    auto newline_at = [&](size_t i) {
        ++line;
        line_start = i + 1;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            newline_at(i);
        } else if (c == '"') {
            // Skip the string; an escape takes the next character with it.
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\') ++i;
                if (i < text.size() && text[i] == '\n') newline_at(i);
            }
        } else if (options.allow_comments && c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
        } else if (options.allow_comments && c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            for (i += 2; i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/'); ++i) {
                if (text[i] == '\n') newline_at(i);
            }
            ++i;
        } else if (c == '[' || c == '{') {
            if (++depth > options.max_depth) {
                throw JsonError("lists and objects nested more than " + std::to_string(options.max_depth) +
                                " deep (at line " + std::to_string(line) + ", column " +
                                std::to_string(i - line_start + 1) + ")");
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

}  // namespace

Json parse_json(std::string_view text, const JsonOptions& options) {
    check_depth(text, options);
    try {
        return Json::parse(text.begin(), text.end(), nullptr, true, options.allow_comments);
    } catch (const Json::exception& e) {
        // Syntax errors, and numbers too large for any type (out of range), alike.
        throw JsonError(std::string("not valid JSON: ") + e.what());
    }
}

Json read_json_file(const std::filesystem::path& file, const JsonOptions& options) {
    // A folder, pipe or device in the file's place is refused at once: reading one would fail
    // obscurely or never end (a scenario named as /dev/zero).
    std::string text;
    const FileRead read = read_regular_file(file, text, max_json_file_bytes);
    if (!read.ok()) throw JsonError("cannot open " + printable(file.string()) + ": " + read.reason);
    return parse_json(text, options);
}

std::string json_preview(const Json& value, size_t max_chars) { return engine::json_preview(value, max_chars); }

}  // namespace engine::io
