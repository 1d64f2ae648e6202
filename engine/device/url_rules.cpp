// The rules for links the game may open, and the encoding for the mail a share builds.
#include "engine/device/url_rules.h"

#include <algorithm>
#include <cctype>

namespace engine::device {
namespace {

// Checks web links against a strict grammar and builds mail links from encoded parts.
// parse_web_url scans all bytes first, then takes the scheme, the authority (host and port) and
// the rest from left to right, and gives up at the first thing that does not fit. mailto_url
// normalises line ends and passes both its parts through percent_encode. The character tests
// compare ASCII ranges directly, so the locale plays no part, and no state is kept between calls.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_unreserved(char c) { return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

// What may stand unencoded in a path, query or fragment.
bool is_path_char(char c) {
    // '%' is not in the set, because parse_web_url checks it together with its two hex digits.
    return is_unreserved(c) || std::string_view(":/?#[]@!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Checks the name label by label between dots. An IPv4 address passes as well, as four labels made
// of digits.
bool valid_reg_name(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    std::size_t start = 0;
    // The comparison includes the end so that a trailing dot is caught: after "a.com." start is 6,
    // equal to the size, and the empty last label is refused. For "a.com" start also becomes 6,
    // past the size of 5, and the loop ends.
    while (start <= host.size()) {
        const std::size_t dot = std::min(host.find('.', start), host.size());
        const std::string_view label = host.substr(start, dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        if (!std::all_of(label.begin(), label.end(), [](char c) { return is_alpha(c) || is_digit(c) || c == '-'; }))
            return false;
        start = dot + 1;
    }
    return true;
}

bool valid_ipv6_literal(std::string_view inside) {
    if (inside.size() < 2 || inside.find(':') == std::string_view::npos) return false;
    return std::all_of(inside.begin(), inside.end(), [](char c) { return is_hex(c) || c == ':' || c == '.'; });
}

}  // namespace

std::optional<WebUrl> parse_web_url(std::string_view url) {
    for (char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) return std::nullopt;
    }

    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    WebUrl out;
    for (char c : url.substr(0, colon)) out.scheme.push_back(lower(c));
    if (out.scheme != "http" && out.scheme != "https") return std::nullopt;
    // substr stops at the end of the link, so "http:" compares as ":" and fails. Past this check,
    // colon + 3 is within the link.
    if (url.substr(colon, 3) != "://") return std::nullopt;

    const std::string_view after = url.substr(colon + 3);
    // With no path, query or fragment, find_first_of gives npos and min turns it into the full
    // length. For "a.com:80/x" the authority is the first 8 characters.
    const std::size_t authority_end = std::min(after.find_first_of("/?#"), after.size());
    std::string_view authority = after.substr(0, authority_end);
    // Only the authority is searched, so an '@' later in the path or query is still accepted.
    if (authority.find('@') != std::string_view::npos) return std::nullopt;

    std::string_view port_text;
    // Brackets are handled first because the colons inside an IPv6 address would otherwise be
    // taken for the start of a port.
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos || !valid_ipv6_literal(authority.substr(1, close - 1))) return std::nullopt;
        const std::string_view tail = authority.substr(close + 1);
        if (!tail.empty()) {
            if (tail.front() != ':') return std::nullopt;
            port_text = tail.substr(1);
            if (port_text.empty()) return std::nullopt;
        }
        out.host = std::string(authority.substr(0, close + 1));
    } else {
        const std::size_t port_colon = authority.find(':');
        if (port_colon != std::string_view::npos) {
            port_text = authority.substr(port_colon + 1);
            // A colon with nothing after it is refused here, so an empty port_text further down
            // means that no port was given.
            if (port_text.empty()) return std::nullopt;
            authority = authority.substr(0, port_colon);
        }
        if (!valid_reg_name(authority)) return std::nullopt;
        out.host = std::string(authority);
    }
    if (!port_text.empty()) {
        // Five digits at most keeps stoi within int, so it cannot throw; 99999 gets this far and
        // fails the range check.
        if (port_text.size() > 5 || !std::all_of(port_text.begin(), port_text.end(), is_digit)) return std::nullopt;
        const int port = std::stoi(std::string(port_text));
        if (port < 1 || port > 65535) return std::nullopt;
        out.port = port;
    }

    const std::string_view rest = after.substr(authority_end);
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '%') {
            // Both digits must lie inside rest: for a final "%4", i + 2 equals the size and the
            // link is refused.
            if (i + 2 >= rest.size() || !is_hex(rest[i + 1]) || !is_hex(rest[i + 2])) return std::nullopt;
            i += 2;
        } else if (!is_path_char(c)) {
            return std::nullopt;
        }
    }
    out.rest = std::string(rest);
    out.text = out.scheme + std::string(url.substr(colon));
    return out;
}

std::string percent_encode(std::string_view text) {
    static constexpr char k_hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        if (is_unreserved(c)) {
            out.push_back(c);
            continue;
        }
        // Unsigned, so that bytes from 0x80 up give table indexes of 0 to 15 in the two lookups
        // below instead of negative ones.
        const auto byte = static_cast<unsigned char>(c);
        out.push_back('%');
        out.push_back(k_hex[byte >> 4]);
        out.push_back(k_hex[byte & 0x0F]);
    }
    return out;
}

std::string mailto_url(std::string_view subject, std::string_view body) {
    std::string crlf_body;
    crlf_body.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        // A CR is added only before an LF that has none, so "a\nb" gains one and text that already
        // uses CR LF is unchanged.
        if (body[i] == '\n' && (i == 0 || body[i - 1] != '\r')) crlf_body.push_back('\r');
        crlf_body.push_back(body[i]);
    }
    return "mailto:?subject=" + percent_encode(subject) + "&body=" + percent_encode(crlf_body);
}

}  // namespace engine::device
