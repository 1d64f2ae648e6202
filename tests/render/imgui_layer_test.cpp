// The headless ImGui layer: fonts at the game's sizes and a frame that produces draw data.
#include <gtest/gtest.h>
#include <imgui.h>

#include "engine/render/imgui_layer.h"

namespace {

using engine::render::ImGuiLayer;

// Runs ImGui layers without a window or GL: fonts are looked up by size, text is drawn between
// begin_frame and end_frame, and the resulting draw data and display size are checked. Each layer
// has its own ImGui context, which begin_frame makes current.
TEST(ImGuiLayerHeadless, LoadsEachSizeRegularAndBoldAndPicksTheNearest) {
    auto ui = ImGuiLayer::create_headless({1280.0f, 720.0f});
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(ui->headless());
    for (int size : ImGuiLayer::font_sizes) {
        SCOPED_TRACE(size);
        ASSERT_NE(ui->font(size), nullptr);
        EXPECT_FLOAT_EQ(ui->font(size)->FontSize, static_cast<float>(size));
        EXPECT_NE(ui->font(size), ui->font(size, true)) << "bold is its own font";
    }
    // 22 is 4 away from 18 and 6 from 28, while 24 is the reverse. Requests beyond either end get
    // the end size.
    const struct {
        int asked, got;
    } nearest[] = {{1, 18}, {22, 18}, {24, 28}, {40, 44}, {60, 72}, {500, 72}};
    for (const auto& n : nearest) EXPECT_EQ(ui->font(n.asked), ui->font(n.got)) << n.asked;
}

TEST(ImGuiLayerHeadless, FramesProduceDrawDataWithoutGl) {
    auto ui = ImGuiLayer::create_headless({640.0f, 360.0f});
    for (int frame = 0; frame < 3; ++frame) {
        ui->begin_frame(1.0f / 60.0f);
        ImGui::PushFont(ui->font(28, true));
        ImGui::GetForegroundDrawList()->AddText(ImVec2(5, 5), IM_COL32_WHITE, "Level 3");
        ImGui::PopFont();
        ui->end_frame();
    }
    const ImDrawData* data = ImGui::GetDrawData();
    ASSERT_NE(data, nullptr);
    EXPECT_GT(data->TotalVtxCount, 0);
    EXPECT_FLOAT_EQ(data->DisplaySize.x, 640.0f);
    // An unmatched begin, or an end without a begin, is not fatal.
    ui->begin_frame();
    ui->begin_frame();
    ui->end_frame();
    ui->end_frame();
}

TEST(ImGuiLayerHeadless, TwoLayersKeepTheirOwnContexts) {
    auto a = ImGuiLayer::create_headless({100.0f, 100.0f});
    auto b = ImGuiLayer::create_headless({200.0f, 200.0f});
    a->begin_frame();
    a->end_frame();
    // GetIO reads the current context. Layer b was created last, so 100 shows that a's frame
    // switched back to its own.
    EXPECT_FLOAT_EQ(ImGui::GetIO().DisplaySize.x, 100.0f);
    b.reset();
    a->begin_frame();
    a->end_frame();
}

}  // namespace
