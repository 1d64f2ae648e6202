// Error-message previews of JSON values stay short and shallow whatever the value holds.
#include <gtest/gtest.h>

#include "engine/core/json_preview.h"
#include "engine/core/reflection.h"

namespace {

nlohmann::json nested(int depth) {
    nlohmann::json j = 1;
    for (int i = 0; i < depth; ++i) j = nlohmann::json::array({std::move(j)});
    return j;
}

TEST(JsonPreview, BoundedInLengthAndDepth) {
    EXPECT_EQ(engine::json_preview(nlohmann::json(3)), "3");
    EXPECT_EQ(engine::json_preview(nlohmann::json{{"a", 1}}), R"({"a": 1})");
    EXPECT_EQ(engine::json_preview(nested(5)), "[[[[...]]]]");
    const std::string long_text = engine::json_preview(nlohmann::json(std::string(100000, 'x')), 40);
    EXPECT_EQ(long_text.size(), 40u);
    EXPECT_EQ(long_text.substr(37), "...");
}

// A deeply nested value where a field wants a number: the message is short and nothing recurses.
TEST(JsonPreview, FieldErrorsPrintAPreview) {
    nlohmann::json deep = nested(20000);
    try {
        (void)engine::detail::json_number(deep);
        FAIL() << "no error";
    } catch (const engine::FieldError& e) {
        EXPECT_LT(std::string(e.what()).size(), 120u) << e.what();
        EXPECT_NE(std::string(e.what()).find("[[[..."), std::string::npos) << e.what();
    }
}

}  // namespace
