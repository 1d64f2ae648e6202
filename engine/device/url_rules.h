// The rules for links the game may open, and the encoding for the mail a share builds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine::device {

struct WebUrl {
    std::string scheme;  // "http" or "https", lower case
    std::string host;
    int port = 0;        // 0 when the link names none
    std::string rest;    // path, query and fragment, as given (may be empty)
    std::string text;    // the whole link with its scheme in lower case
};

// Strict: "http" or "https", then "://", then a host name, IPv4 or bracketed IPv6 address,
// an optional port, then an optional path, query and fragment. Refused: any other scheme,
// user names or passwords before the host (a classic way to dress up where a link goes),
// spaces, control and non-ASCII bytes, characters a link may not hold unencoded, and a '%'
// not followed by two hex digits.
std::optional<WebUrl> parse_web_url(std::string_view url);

// Everything but the unreserved characters (A-Z a-z 0-9 - . _ ~) as %XX of its UTF-8 bytes.
std::string percent_encode(std::string_view text);

// "mailto:?subject=...&body=..." with no recipient, so the mail program asks for one. Line
// ends in the body become CR LF, as mail links require.
std::string mailto_url(std::string_view subject, std::string_view body);

}  // namespace engine::device
