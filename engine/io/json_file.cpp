// Parsing JSON with a nesting limit, reading JSON files, and bounded previews of values.
#include "engine/io/json_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace engine::io {

namespace {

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

void preview(const Json& value, int depth, size_t budget, std::string& out) {
    constexpr int shown_levels = 3;
    auto quoted = [&](const std::string& s) {
        // Cut first, so a huge string costs no more than a short one; a cut through a UTF-8
        // sequence is shown as a replacement character rather than thrown.
        out += Json(s.substr(0, budget)).dump(-1, ' ', false, Json::error_handler_t::replace);
    };
    switch (value.type()) {
        case Json::value_t::object:
        case Json::value_t::array: {
            const bool object = value.is_object();
            if (value.empty()) {
                out += object ? "{}" : "[]";
                return;
            }
            if (depth >= shown_levels) {
                out += object ? "{...}" : "[...]";
                return;
            }
            out += object ? '{' : '[';
            bool first = true;
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (out.size() > budget) {
                    out += ", ...";
                    break;
                }
                if (!first) out += ", ";
                first = false;
                if (object) {
                    quoted(it.key());
                    out += ": ";
                }
                preview(it.value(), depth + 1, budget, out);
            }
            out += object ? '}' : ']';
            return;
        }
        case Json::value_t::string: quoted(value.get_ref<const std::string&>()); return;
        default: out += value.dump(); return;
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
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) throw JsonError("cannot open " + file.string() + ": it is a folder");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw JsonError("cannot open " + file.string() + ": " + std::strerror(errno));
    std::stringstream buf;
    buf << in.rdbuf();
    if (in.bad()) throw JsonError("cannot read " + file.string());
    return parse_json(buf.str(), options);
}

std::string json_preview(const Json& value, size_t max_chars) {
    std::string out;
    preview(value, 0, max_chars, out);
    if (out.size() > max_chars) {
        out.resize(max_chars > 3 ? max_chars - 3 : 0);
        out += "...";
    }
    return out;
}

}  // namespace engine::io
