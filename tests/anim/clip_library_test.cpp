// Clip and controller files: the shipped ones load, bad ones say where they are wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/anim/clip_library.h"

using engine::anim::AnimContentError;
using engine::anim::ClipLibrary;
using Json = nlohmann::json;

namespace {

// Returns the message of the content error, or an empty string when the clips were accepted. Only
// AnimContentError is caught, so the text passed in must be valid JSON: a parse error would escape
// and fail the test for the wrong reason.
std::string clip_error(const std::string& clips) {
    ClipLibrary lib;
    try {
        lib.add_clips(Json::parse(clips), "bad.json");
    } catch (const AnimContentError& e) {
        return e.what();
    }
    return "";
}

std::string controller_error(const std::string& controller) {
    ClipLibrary lib;
    // Clip "c" gives the states under test something real to play, so a case fails for its own
    // mistake and not for a missing clip. It is added outside the try, since a failure here would
    // be a broken test rather than an expected error.
    lib.add_clips(Json::parse(R"({"clips": [{"name": "c", "length": 1}]})"), "ok.json");
    try {
        lib.add_controller(Json::parse(controller), "door", "door.json");
    } catch (const AnimContentError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(ClipLibrary, ShippedClipsAndControllersLoad) {
    ClipLibrary lib;
    const auto errors = lib.load_folder(std::filesystem::path(HR_CONTENT_DIR) / "anim");
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    for (const char* c : {"gate", "crane", "helicopter", "rotor", "door", "figure", "car_intro"})
        EXPECT_NE(lib.controller(c), nullptr) << c;
    for (const char* c : {"figure_idle", "figure_wave", "figure_taunt", "figure_cheer", "figure_throw"})
        EXPECT_NE(lib.clip(c), nullptr) << c;
    // The throw releases its object from the hand by calling the thrower's method.
    const auto& ev = lib.clip("figure_throw")->events;
    // Has to stop the test when there are no events, because front() on an empty list is
    // undefined.
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.front().method, "Throwing");
}

TEST(ClipLibrary, BadClipsNameFileClipTrackAndKey) {
    struct Case {
        const char* json;
        // Every fragment must appear somewhere in the message; their order is not checked.
        std::vector<const char*> mentions;
    };
    // The fragments pin down how exactly a mistake is located. A clip without a name is given by
    // its index, "clip 0", others by name; a track by its index, plus its path if it has one; a
    // key by its index. In the key order case, key 1 at 0.5 follows key 0 at 1, so key 1 is the
    // one named.
    const std::vector<Case> cases = {
        {R"({"clip": []})", {"bad.json", "{\"clips\""}},
        {R"({"clips": [{"length": 1}]})", {"bad.json", "clip 0", "name"}},
        {R"({"clips": [{"name": "gate", "tracks": [{"path": "Door", "property": "colour", "keys": [[0, [0,0,0]]]}]}]})",
         {"bad.json", "clip \"gate\"", "track 0 (\"Door\")", "unknown property \"colour\""}},
        {R"({"clips": [{"name": "gate", "tracks": [{"property": "position", "keys": [[1, [0,0,0]], [0.5, [1,0,0]]]}]}]})",
         {"clip \"gate\"", "track 0", "key 1", "before the previous"}},
        {R"({"clips": [{"name": "gate", "tracks": [{"property": "rotation", "keys": [[0, [0,0]]]}]}]})",
         {"clip \"gate\"", "key 0", "[x, y, z]"}},
        {R"({"clips": [{"name": "gate", "tracks": [{"property": "active", "keys": [[0, 1]]}]}]})",
         {"key 0", "true or false"}},
        {R"({"clips": [{"name": "gate", "length": 1, "tracks": [{"property": "scale", "keys": [[2, [1,1,1]]]}]}]})",
         {"track 0", "past the clip length"}},
        {R"({"clips": [{"name": "gate", "length": 1, "events": [{"time": 0.5}]}]})", {"clip \"gate\"", "event 0", "method"}},
        {R"({"clips": [{"name": "gate", "lenght": 1}]})", {"clip \"gate\"", "unknown key \"lenght\""}},
        {R"({"clips": [{"name": "spin", "loop": true}]})", {"clip \"spin\"", "looping clip needs a length"}},
        {R"({"clips": [{"name": "a", "length": 1}, {"name": "a", "length": 2}]})", {"clip \"a\"", "twice"}},
    };
    for (const Case& c : cases) {
        const std::string err = clip_error(c.json);
        // An empty string means the bad file was accepted. This ends the whole test, so later
        // cases are not tried until it is put right.
        ASSERT_FALSE(err.empty()) << c.json;
        for (const char* m : c.mentions) EXPECT_NE(err.find(m), std::string::npos) << err << "\n  wanted: " << m;
    }
}

TEST(ClipLibrary, BadControllersNameTheStateTransitionOrParameter) {
    struct Case {
        const char* json;
        std::vector<const char*> mentions;
    };
    // Some of these would be fine with another parameter type: "true" does not fit an int, and an
    // int cannot equal 1.5. A transition with neither conditions nor an exit_time is an error, not
    // one that fires at once. In the last case the state has no clip either, yet the message must
    // be about the parameter's type.
    const std::vector<Case> cases = {
        {R"({"states": []})", {"door.json", "controller \"door\"", "states"}},
        {R"({"states": [{"name": "open", "clip": "missing"}]})", {"state \"open\"", "unknown clip \"missing\""}},
        {R"({"states": [{"name": "a", "clip": "c"}], "default_state": "b"})", {"default_state \"b\""}},
        {R"({"states": [{"name": "a", "clip": "c"}], "transitions": [{"from": "a", "to": "z", "exit_time": 1}]})",
         {"transition 0", "unknown state \"z\""}},
        {R"({"states": [{"name": "a", "clip": "c"}], "transitions": [{"from": "any", "to": "a",
             "conditions": [{"parameter": "open", "op": "true"}]}]})",
         {"transition 0", "condition 0", "unknown parameter \"open\""}},
        {R"({"parameters": [{"name": "n", "type": "int"}], "states": [{"name": "a", "clip": "c"}],
             "transitions": [{"from": "any", "to": "a", "conditions": [{"parameter": "n", "op": "true"}]}]})",
         {"condition 0", "does not fit parameter \"n\""}},
        {R"({"parameters": [{"name": "n", "type": "int"}], "states": [{"name": "a", "clip": "c"}],
             "transitions": [{"from": "any", "to": "a", "conditions": [{"parameter": "n", "op": "equals", "value": 1.5}]}]})",
         {"condition 0", "whole number"}},
        {R"({"states": [{"name": "a", "clip": "c"}], "transitions": [{"from": "a", "to": "a"}]})",
         {"transition 0", "conditions or an exit_time"}},
        {R"({"parameters": [{"name": "x", "type": "double"}], "states": [{"name": "a"}]})",
         {"parameter 0 \"x\"", "unknown type \"double\""}},
    };
    for (const Case& c : cases) {
        const std::string err = controller_error(c.json);
        ASSERT_FALSE(err.empty()) << c.json;
        for (const char* m : c.mentions) EXPECT_NE(err.find(m), std::string::npos) << err << "\n  wanted: " << m;
    }
}

TEST(ClipLibrary, FolderLoadKeepsGoodFilesAndReportsBadOnesByPath) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("hr_anim_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "controllers");
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete on disk before load_folder reads them.
    std::ofstream(dir / "good.json") << R"({"clips": [{"name": "ok", "length": 1}]})";
    std::ofstream(dir / "broken.json") << R"({"clips": [{"name": "half", )";
    // Depends on a clip that only the broken file would have supplied, so one bad clip file leads
    // to a second error in a controller that is well formed itself.
    std::ofstream(dir / "controllers" / "uses_half.json") << R"({"states": [{"name": "s", "clip": "half"}]})";
    ClipLibrary lib;
    const auto errors = lib.load_folder(dir);
    // Removed before the checks, because a failing ASSERT returns at once and would leave the
    // folder behind.
    std::filesystem::remove_all(dir);
    // Guards the indexing below. The order counts too: clip files are handled before controllers,
    // so broken.json is reported first.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("broken.json"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("not valid JSON"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("uses_half.json"), std::string::npos) << errors[1];
    EXPECT_NE(errors[1].find("unknown clip \"half\""), std::string::npos) << errors[1];
    EXPECT_NE(lib.clip("ok"), nullptr);
    // Nothing is kept from a file that could not be parsed, not even the name that was readable
    // before the text broke off.
    EXPECT_EQ(lib.clip("half"), nullptr);
}

TEST(ClipLibrary, DeeplyNestedFileFailsByNameAndCommentsStillRead) {
    const auto dir = std::filesystem::temp_directory_path() / ("hr_anim_deep_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The brackets balance, so the text is valid JSON and its depth of 100000 is the only thing
    // wrong. It must be refused by a depth limit, since handling each level by recursion could
    // exhaust the stack.
    std::ofstream(dir / "deep.json") << R"({"clips": )" << std::string(100000, '[') << std::string(100000, ']') << "}";
    // Uses both comment forms, which the JSON library rejects unless told to ignore them.
    std::ofstream(dir / "commented.json") << "// hand-written\n{\"clips\": [{\"name\": \"c\", /* one second */ \"length\": 1}]}";
    ClipLibrary lib;
    const auto errors = lib.load_folder(dir);
    std::filesystem::remove_all(dir);
    // Exactly one error also shows that the commented file was accepted.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("deep.json"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("nested more than"), std::string::npos) << errors[0];
    EXPECT_NE(lib.clip("c"), nullptr);
}
