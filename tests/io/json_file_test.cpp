// The JSON entry point every reader uses: nesting limit, errors with a place, bounded previews.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/io/json_file.h"

using engine::io::Json;
using engine::io::JsonError;
using engine::io::JsonOptions;
using engine::io::json_preview;
using engine::io::max_json_depth;
using engine::io::parse_json;

namespace {

// Builds text nested `depth` levels deep, alternating lists at even levels and objects at odd
// ones, so both kinds of bracket count towards the limit. nested(3) gives [{"k": [1]}]. The
// closing loop runs from the innermost level outwards so each closer matches its opener, and depth
// 0 returns `inner` alone.
std::string nested(int depth, const std::string& inner = "1") {
    std::string s;
    for (int i = 0; i < depth; ++i) s += i % 2 ? "{\"k\": " : "[";
    s += inner;
    for (int i = depth - 1; i >= 0; --i) s += i % 2 ? "}" : "]";
    return s;
}

// Turns a parse into a string that can be compared: the message of a JsonError, or "<no error>".
// An exception of another type is not caught, so it fails the test that called this.
std::string error_of(const std::string& text, const JsonOptions& options = {}) {
    try {
        parse_json(text, options);
    } catch (const JsonError& e) {
        return e.what();
    }
    return "<no error>";
}

}  // namespace

TEST(JsonFile, NestingPastTheLimitFailsBeforeAnythingIsBuilt) {
    // Exactly at the limit still parses; the first row below adds one level to pin the boundary
    // from the other side.
    EXPECT_EQ(error_of(nested(max_json_depth)), "<no error>");
    struct Case {
        const char* what;
        std::string text;
        JsonOptions options;
        const char* expected;
    };
    const Case cases[] = {
        {"one past the limit", nested(max_json_depth + 1), {}, "nested more than 256 deep (at line 1"},
        {"a million deep", nested(1000000), {}, "nested more than 256 deep"},
        {"the place is given", "{\n  \"a\":\n" + nested(300), {}, "at line 3, column 891"},
        {"a lower limit", nested(5), {false, 4}, "nested more than 4 deep"},
        {"brackets in strings do not count", "[\"" + std::string(1000, '[') + "\\\"[\"]", {}, "<no error>"},
        {"nor in comments, where allowed", "// " + std::string(1000, '[') + "\n/* {{{{ */ [1]", {true}, "<no error>"},
        {"comments are not allowed by default", "// x\n[1]", {}, "not valid JSON"},
        {"syntax", "{ not json", {}, "not valid JSON: "},
        {"a number out of range", "[1e999999]", {}, "not valid JSON: "},
    };
    for (const Case& c : cases) {
        const std::string err = error_of(c.text, c.options);
        // A row that should parse is compared whole; the others only need the expected words
        // somewhere in the message.
        if (std::string(c.expected) == "<no error>") {
            EXPECT_EQ(err, c.expected) << c.what;
        } else {
            EXPECT_NE(err.find(c.expected), std::string::npos) << c.what << ": " << err;
        }
    }
}

TEST(JsonFile, PreviewsAreShortWhateverTheValueHolds) {
    const Json deep = parse_json(nested(max_json_depth));
    Json wide = Json::array();
    for (int i = 0; i < 100000; ++i) wide.push_back(i);
    // The two-byte character sits at bytes 60 and 61 of the text, so a plain cut after 60 bytes
    // would split it.
    Json cut_utf8 = std::string(59, 'a') + "\xc3\xa9" + std::string(100, 'b');
    struct Case {
        Json value;
        const char* expected;  // the whole preview, or its start when it ends in "..."
    } cases[] = {
        {Json(42), "42"},
        {Json("short"), "\"short\""},
        {Json::parse(R"({"a": [1, 2], "b": {}})"), R"({"a": [1, 2], "b": {}})"},
        {deep, "[{\"k\": [{...}]}]"},
        {wide, "[0, 1, 2, 3"},
        {Json(std::string(100000, 'x')), "\"xxxxx"},
        {cut_utf8, "\"aaaa"},
    };
    for (const Case& c : cases) {
        const std::string p = json_preview(c.value);
        EXPECT_LE(p.size(), 60u) << p;
        // rfind from position 0 matches only at the start, so one check serves both whole previews
        // and the beginnings of shortened ones. The deep value shows three levels and then {...}
        // in place of the fourth.
        EXPECT_EQ(p.rfind(c.expected, 0), 0u) << p;
    }
}

TEST(JsonFile, FilesThatCannotBeReadFailLikeBadJson) {
    const auto dir = std::filesystem::temp_directory_path() / "hr_json_file_test";
    // A folder with a .json name exists but has no text to read, which is a different failure from
    // the missing file tried beside it.
    std::filesystem::create_directories(dir / "folder.json");
    // The unnamed stream is destroyed at the end of the statement, so the text is flushed and
    // closed before it is read back.
    std::ofstream(dir / "ok.json") << R"({"a": 1})";
    EXPECT_EQ(engine::io::read_json_file(dir / "ok.json")["a"], 1);
    for (const char* name : {"folder.json", "missing.json"}) {
        EXPECT_THROW(engine::io::read_json_file(dir / name), JsonError) << name;
    }
    std::filesystem::remove_all(dir);
}
