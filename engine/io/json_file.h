// The one way in for every JSON file the game reads (content, scenarios, configuration): nesting
// is limited before the value is built, so no reader, and no error message that prints a value,
// recurses deeper than that limit.
#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine::io {

using Json = nlohmann::json;

// Far deeper than any file the game ships (objects nest at most 64 deep, each level an object
// and its "children" list), far short of what a recursive reader needs to exhaust its stack.
inline constexpr int max_json_depth = 256;

struct JsonOptions {
    bool allow_comments = false;  // "//" and "/* */" comments, as in hand-written clip files
    int max_depth = max_json_depth;
};

// Syntax errors, numbers out of range, nesting past the limit, files that cannot be read. The
// message says where ("line 3, column 9") but not which file: the caller names it.
class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws JsonError.
Json parse_json(std::string_view text, const JsonOptions& options = {});

// Reads and parses a file. A missing or unreadable file, or a folder in its place, throws
// JsonError like a syntax error does.
Json read_json_file(const std::filesystem::path& file, const JsonOptions& options = {});

// A short rendering of a value for error messages: at most `max_chars` characters, with
// nested lists and objects shown only a few levels deep, whatever the value holds.
std::string json_preview(const Json& value, std::size_t max_chars = 60);

}  // namespace engine::io
