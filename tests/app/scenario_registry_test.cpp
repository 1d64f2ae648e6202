// How the scenario tables find the step or condition an object names, and how modules replace one.
#include "app/scenario/registry.h"

#include <gtest/gtest.h>

namespace app {
namespace {

using Json = nlohmann::json;

// Looks up JSON objects in a registry filled by the add functions and checks which entry comes
// back, or that none does. The first test covers steps, where one object may hold several keys
// that could each name a step. The second covers subjects: a new name lengthens the table, and a
// known name takes over the existing entry.
TEST(ScenarioRegistry, AStepIsTheKeyThatIsNoOtherStepsOption) {
    ScenarioRegistry reg;
    add_core_steps(reg);
    add_input_steps(reg);
    const struct {
        const char* step;
        const char* kind;  // null: names no step
    } cases[] = {
        {R"({"drive": {"throttle": 1}, "seconds": 2})", "drive"},
        {R"({"seconds": 2, "drive": null})", "drive"},
        {R"({"drag": "/UI/S", "by": [5, 0], "frames": 3})", "drag"},
        {R"({"frames": 3, "seconds": 1})", "frames"},  // neither an option of the other: the first added
        {R"({"until": {"scene": 0}, "timeout": 2})", "until"},
        {R"({"place": "/A", "position": [0, 0, 0]})", "place"},
        {R"({"keyboard": "up", "down": true})", "keyboard"},
        {R"({"jump": 1})", nullptr},
        {R"([1, 2])", nullptr},
    };
    // The JSON text is streamed into each failure, since the rows share the same checks.
    for (const auto& c : cases) {
        const StepKind* k = reg.step_for(Json::parse(c.step));
        if (!c.kind) {
            EXPECT_EQ(k, nullptr) << c.step;
        } else {
            // Stops the test here on null, because the next line reads through the pointer.
            ASSERT_NE(k, nullptr) << c.step;
            EXPECT_EQ(k->name, c.kind) << c.step;
        }
    }
}

TEST(ScenarioRegistry, AModuleAddsAndReplacesByName) {
    ScenarioRegistry reg;
    add_core_subjects(reg);
    add_object_subjects(reg);
    const size_t before = reg.subjects().size();
    EXPECT_EQ(reg.subject_for(Json::parse(R"({"ad_showing": true})")), nullptr);

    SubjectKind ads;
    ads.name = "ad_showing";
    ads.read = [](ScenarioRunner&, const Json&, std::string& what) {
        what = "ad";
        return Json(true);
    };
    reg.add_subject(ads);
    ASSERT_NE(reg.subject_for(Json::parse(R"({"ad_showing": true})")), nullptr);

    // Works on a copy, so the registered entry changes only when add_subject is given the same
    // name again.
    SubjectKind key = *reg.subject_for(Json::parse(R"({"key": "Mode"})"));
    key.options.push_back("extra");
    reg.add_subject(key);
    // Two adds but one more entry: ad_showing is new, while key replaced its namesake.
    EXPECT_EQ(reg.subjects().size(), before + 1);
    EXPECT_EQ(reg.subject_for(Json::parse(R"({"key": "Mode"})"))->options.back(), "extra");
}

}  // namespace
}  // namespace app
