// Drawing into an ImGui draw list: every sprite and fill, text outlines, alignment, the focus highlight.
#include <imgui.h>

#include <algorithm>

#include "engine/ui/ui_fonts.h"
#include "engine/ui/ui_renderer.h"
#include "tests/ui/ui_fixture.h"

using namespace engine;
using namespace engine::ui;
using uitest::UiScene;

namespace {

// An ImGui context with its default font and one frame open, as the app's ImGui layer has.
class Draw : public UiScene {
protected:
    void SetUp() override {
        UiScene::SetUp();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Same size as the fixture's screen, which is also the reference size, so one canvas unit
        // is one pixel throughout these tests.
        io.DisplaySize = ImVec2(1280, 720);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Asking for the pixels makes ImGui build its font atlas, which has to exist before
        // NewFrame when no rendering backend prepares it. The pixels themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        ImGui::NewFrame();
        list = ImGui::GetForegroundDrawList();
        root = &canvas("Hud");
    }
    void TearDown() override {
        // The frame is closed without rendering, since the tests read the draw list directly.
        // After DestroyContext the list pointer no longer refers to anything.
        ImGui::EndFrame();
        ImGui::DestroyContext();
    }
    // Vertices one draw of the whole UI adds.
    int draw_vertices() {
        // The list keeps growing while the frame is open, so a single draw can only be measured as
        // a difference in size.
        const int before = list->VtxBuffer.Size;
        renderer.draw(engine, list, {1280, 720}, fonts);
        return list->VtxBuffer.Size - before;
    }

    ImDrawList* list = nullptr;
    Object* root = nullptr;
    UiRenderer renderer;
    // Left empty here, so text is drawn with the context's default font.
    UiFonts fonts;
};

TEST_F(Draw, EverySpriteDrawsUnderEveryFillAndAnEmptyFillDrawsNothing) {
    auto& img = *box(*root, "Icon", {640, 360}, {120, 80}).get_component<Image>();
    const FillMethod methods[] = {FillMethod::none, FillMethod::horizontal, FillMethod::vertical, FillMethod::radial};
    // The cast relies on the Sprite values running from 0 in the same order as the names table.
    for (size_t s = 0; s < EnumNames<Sprite>::names.size(); ++s) {
        img.sprite = static_cast<Sprite>(s);
        for (FillMethod m : methods) {
            img.fill_method = m;
            for (float f : {0.3f, 0.75f, 1.0f}) {
                img.set_fill_amount(f);
                EXPECT_GT(draw_vertices(), 0) << sprite_name(img.sprite) << " fill " << static_cast<int>(m) << " " << f;
            }
            // Without a fill method there is nothing to empty, so a zero amount is only expected
            // to hide the sprite under the other three.
            if (m == FillMethod::none) continue;
            img.set_fill_amount(0.0f);
            EXPECT_EQ(draw_vertices(), 0) << sprite_name(img.sprite) << " fill " << static_cast<int>(m);
        }
    }
    img.colour.a = 0.0f;  // invisible: nothing to draw
    // The loop leaves the amount at 0, which would hide a filled image by itself. With no fill
    // method, the zero alpha has to be the reason nothing is drawn.
    img.fill_method = FillMethod::none;
    EXPECT_EQ(draw_vertices(), 0);
}

TEST_F(Draw, HorizontalFillCutsTheShapeAtTheFilledFraction) {
    auto& img = *box(*root, "Bar", {640, 360}, {400, 20}).get_component<Image>();  // x 440..840
    img.fill_method = FillMethod::horizontal;
    img.set_fill_amount(0.25f);
    renderer.draw(engine, list, {1280, 720}, fonts);
    // The bar is drawn under its own clip rectangle, ending a quarter of the way along.
    const auto& cmds = list->CmdBuffer;
    // ClipRect holds left, top, right and bottom, so z is the right edge: 440 + 0.25 * 400 = 540.
    // Commands without elements draw nothing and do not count.
    const bool found = std::any_of(cmds.begin(), cmds.end(), [](const ImDrawCmd& c) {
        return c.ElemCount > 0 && std::abs(c.ClipRect.x - 440.0f) < 0.01f && std::abs(c.ClipRect.z - 540.0f) < 0.01f;
    });
    EXPECT_TRUE(found);
}

TEST_F(Draw, OutlineDrawsEightShadowsAndBoldDoublesEachPass) {
    auto& label = box(*root, "Label", {640, 360}, {400, 60}, false).add_component<Text>();
    label.text = "Level 3";
    const int plain = draw_vertices();
    // With no vertices at all, every comparison below would be 0 == 0 and prove nothing.
    ASSERT_GT(plain, 0);
    struct Case {
        bool outline, bold;
        int factor;
    };
    // The outline adds eight copies to the text itself, making 9 passes; bold draws each pass
    // twice, giving 2 on its own and 18 together. Measuring the plain text first keeps the test
    // independent of the font's vertex count.
    for (const Case& c : {Case{true, false, 9}, Case{false, true, 2}, Case{true, true, 18}}) {
        label.outline = c.outline;
        label.bold = c.bold;
        EXPECT_EQ(draw_vertices(), plain * c.factor) << c.outline << c.bold;
    }
}

TEST_F(Draw, TextAlignsAndWrapsInsideItsBox) {
    auto& label = box(*root, "Label", {640, 360}, {300, 200}, false).add_component<Text>();  // x 490..790
    label.font_size = 13.0f;  // the default font's own size
    label.text = "Ready";
    label.h_align = HAlign::right;
    // Only vertices from this index on belong to the coming draw.
    const int before = list->VtxBuffer.Size;
    renderer.draw(engine, list, {1280, 720}, fonts);
    float max_x = 0.0f;
    for (int i = before; i < list->VtxBuffer.Size; ++i) max_x = std::max(max_x, list->VtxBuffer[i].pos.x);
    EXPECT_LE(max_x, 790.5f);
    // The lower bound proves the alignment: a five-letter word starting at the left edge, 490,
    // would end far short of 775.
    EXPECT_GT(max_x, 775.0f);

    // A long line wraps instead of running out of the box.
    label.text = "Not enough coins to buy this car yet, drive a few more levels";
    label.h_align = HAlign::left;
    const int start = list->VtxBuffer.Size;
    renderer.draw(engine, list, {1280, 720}, fonts);
    // The starting values are chosen so that the first vertex replaces them.
    float top = 1e9f, bottom = 0.0f, right = 0.0f;
    for (int i = start; i < list->VtxBuffer.Size; ++i) {
        top = std::min(top, list->VtxBuffer[i].pos.y);
        bottom = std::max(bottom, list->VtxBuffer[i].pos.y);
        right = std::max(right, list->VtxBuffer[i].pos.x);
    }
    EXPECT_LE(right, 790.5f);
    // One line of 13 pixel glyphs cannot span more than 19.5 pixels, so passing needs a second
    // line.
    EXPECT_GT(bottom - top, 1.5f * 13.0f);  // at least two lines
}

TEST_F(Draw, TheFocusedElementIsHighlighted) {
    auto& b = button(*root, "Play", {640, 360});
    const int unfocused = draw_vertices();
    ui.set_focus(&b);
    const int before = list->VtxBuffer.Size;
    renderer.draw(engine, list, {1280, 720}, fonts);
    EXPECT_GT(list->VtxBuffer.Size - before, unfocused);
    // Vertex colours are stored packed, so the focus colour is packed the same way, at full alpha.
    // One match is enough, since smoothed edges also add transparent vertices.
    const ImU32 focus = ImGui::ColorConvertFloat4ToU32(
        ImVec4(UiSystem::k_focus_colour.x, UiSystem::k_focus_colour.y, UiSystem::k_focus_colour.z, 1.0f));
    bool seen = false;
    for (int i = before; i < list->VtxBuffer.Size; ++i) seen |= list->VtxBuffer[i].col == focus;
    EXPECT_TRUE(seen);
}

TEST(UiFontsPick, NearestBuiltSizeWithTiesToTheLarger) {
    UiFonts fonts;
    // With no sizes added, pick still answers, with a null font.
    EXPECT_EQ(fonts.pick(28).font, nullptr);
    ImFont f18, f28, f44, f72;
    fonts.add(18, &f18);
    fonts.add(28, &f28);
    fonts.add(44, &f44);
    fonts.add(72, &f72);
    struct Case {
        float px;
        ImFont* want;
    };
    // 22 is 4 away from 18 and 6 from 28, so 18 wins. 23 is 5 from both and 36 is 8 from both, so
    // the larger size is taken. Requests beyond either end get the end size.
    for (const Case& c : {Case{10, &f18}, Case{22, &f18}, Case{23, &f28}, Case{36, &f44}, Case{60, &f72}, Case{200, &f72}})
        EXPECT_EQ(fonts.pick(c.px).font, c.want) << c.px;
}

}  // namespace
