// Short renderings of JSON values for error messages, bounded in length and depth whatever the
// value holds (a value read past the file readers' nesting check may nest without limit).
#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

namespace detail {

inline void json_preview_into(const nlohmann::json& value, int depth, std::size_t budget, std::string& out) {
    constexpr int shown_levels = 3;
    auto quoted = [&](const std::string& s) {
        // Cut first, so a huge string costs no more than a short one; a cut through a UTF-8
        // sequence is shown as a replacement character rather than thrown.
        out += nlohmann::json(s.substr(0, budget)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    switch (value.type()) {
        case nlohmann::json::value_t::object:
        case nlohmann::json::value_t::array: {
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
                json_preview_into(it.value(), depth + 1, budget, out);
            }
            out += object ? '}' : ']';
            return;
        }
        case nlohmann::json::value_t::string: quoted(value.get_ref<const std::string&>()); return;
        default: out += value.dump(); return;
    }
}

}  // namespace detail

// At most `max_chars` characters, with nested lists and objects shown only a few levels deep.
inline std::string json_preview(const nlohmann::json& value, std::size_t max_chars = 60) {
    std::string out;
    detail::json_preview_into(value, 0, max_chars, out);
    if (out.size() > max_chars) {
        out.resize(max_chars > 3 ? max_chars - 3 : 0);
        out += "...";
    }
    return out;
}

}  // namespace engine
