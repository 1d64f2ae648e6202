// Which links the game may open, and how shared text is encoded into a mail link.
#include "engine/device/url_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace engine::device {
namespace {

TEST(WebUrl, AcceptsPlainHttpAndHttpsLinks) {
    struct Case { const char* url; const char* host; int port; const char* rest; };
    for (auto c : {Case{"http://example.com", "example.com", 0, ""},
                   Case{"https://play.example.org/store/apps/details?id=com.maker.game&hl=en#top",
                        "play.example.org", 0, "/store/apps/details?id=com.maker.game&hl=en#top"},
                   Case{"HTTPS://Example.com:8443/a%20b", "Example.com", 8443, "/a%20b"},
                   Case{"http://127.0.0.1/", "127.0.0.1", 0, "/"},
                   Case{"http://[::1]:8080/x", "[::1]", 8080, "/x"},
                   Case{"https://example.com?q=1", "example.com", 0, "?q=1"}}) {
        SCOPED_TRACE(c.url);
        const auto parsed = parse_web_url(c.url);
        // This check is fatal because the lines below read through the optional, which must not be
        // done when it is empty.
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->host, c.host);
        EXPECT_EQ(parsed->port, c.port);
        EXPECT_EQ(parsed->rest, c.rest);
        EXPECT_EQ(parsed->text.substr(0, 4), "http");
    }
}

TEST(WebUrl, RefusesOtherSchemesAndMalformedLinks) {
    for (std::string url : {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/",
                            "mailto:someone@example.com", "http:/x", "http:x", "http//example.com", "http://",
                            "https:///path", "http://exa mple.com", "http://example.com/a b", " http://example.com",
                            "http://example.com\n", "http://example.com/\x01", "http://user:pw@example.com/",
                            "http://good.example@evil.example", "http://-bad.example/", "http://a..b/",
                            "http://example.com:/", "http://example.com:0/", "http://example.com:99999/",
                            "http://example.com:80x/", "http://example.com/%zz", "http://example.com/%4",
                            "http://example.com/<script>", "http://[::1/", "http://ex\xc3\xa9.com/",
                            "chrome://settings", "https"}) {
        EXPECT_FALSE(parse_web_url(url).has_value()) << '"' << url << '"';
    }
    // The explicit length carries the text past its NUL: 19 characters of link, the NUL and an x
    // make 21. Built from the bare literal, the string would end at the NUL and be an acceptable
    // link.
    EXPECT_FALSE(parse_web_url(std::string("http://example.com/\0x", 21)).has_value());
}

TEST(MailtoUrl, EncodesEverythingButUnreservedCharacters) {
    struct Case { const char* text; const char* encoded; };
    // Encoding works on bytes, not characters, so the two UTF-8 bytes of the accented letter
    // become two escapes, %C3%A9.
    for (auto c : {Case{"Hazard Run", "Hazard%20Run"}, Case{"a&b=c?d#e", "a%26b%3Dc%3Fd%23e"},
                   Case{"100% fun!", "100%25%20fun%21"}, Case{"caf\xc3\xa9", "caf%C3%A9"},
                   Case{"Safe-_.~", "Safe-_.~"}, Case{"+/:@", "%2B%2F%3A%40"}}) {
        EXPECT_EQ(percent_encode(c.text), c.encoded) << c.text;
    }
    EXPECT_EQ(mailto_url("My score", "I drove 5000 m!\nBeat it: https://example.com/?a=1&b=2"),
              "mailto:?subject=My%20score&body=I%20drove%205000%20m%21%0D%0ABeat%20it%3A%20"
              "https%3A%2F%2Fexample.com%2F%3Fa%3D1%26b%3D2");
    // A line break that is already \r\n must come out as one %0D%0A, without a second carriage
    // return. An empty subject keeps its key with nothing after it.
    EXPECT_EQ(mailto_url("", "a\r\nb"), "mailto:?subject=&body=a%0D%0Ab");
}

}  // namespace
}  // namespace engine::device
