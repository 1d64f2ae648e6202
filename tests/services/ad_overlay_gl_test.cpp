// The ad overlay drawn for real (Mesa under Xvfb): a banner covers its anchor at its size in
// density-independent units, and a full-screen ad covers the whole window.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <vector>

#include "engine/render/gl.h"
#include "engine/render/imgui_layer.h"
#include "engine/render/window.h"
#include "packages/service_support/ad_stage.h"
#include "tests/support/xvfb_display.h"

namespace {

// The stage scales its units by the screen's height, so with 360 points a unit is one pixel: the
// 320 by 50 banner spans x from (640 - 320) / 2 = 160 to 480 and y from 310 to 360.
constexpr int k_width = 640, k_height = 360;  // 1 point per unit

struct Rgb {
    int r, g, b;
};

TEST(AdOverlayGl, BannersSitAtTheirAnchorAndAFullScreenAdCoversTheGame) {
    std::string error;
    auto display = hrtest::XvfbDisplay::ensure(error);
    ASSERT_TRUE(display) << error;
    {
        auto window = engine::render::Window::create({"ads", k_width, k_height, false, false, true}, error);
        ASSERT_TRUE(window) << error;
        auto imgui = engine::render::ImGuiLayer::create(*window, error);
        ASSERT_TRUE(imgui) << error;
        imgui->set_display_size({k_width, k_height});

        // The stage's clock is not advanced through frame() in this test, so the draws below all
        // show the same moment of an ad.
        pkg::service_support::AdStage stage(false);
        stage.set_screen_size({k_width, k_height});
        pkg::service_support::Creative red;
        red.background = IM_COL32(230, 20, 20, 255);
        // One flat colour and no title, so that a sampled pixel can be compared with red wherever
        // it falls in the banner.
        red.accent = red.background;
        red.title.clear();
        const int banner = stage.add_banner("A", "b", {320, 50}, pkg::service_support::BannerAnchor::bottom_center, red, nullptr);
        stage.set_banner_visible(banner, true);

        auto draw_and_read = [&] {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, k_width, k_height);
            glClearColor(0.0f, 0.5f, 0.0f, 1.0f);  // the "game": plain green
            glClear(GL_COLOR_BUFFER_BIT);
            imgui->begin_frame(1.0f / 60.0f);
            stage.draw(ImGui::GetForegroundDrawList(), imgui->font(28));
            imgui->end_frame();
            // Four bytes a pixel make a row of 2560 bytes, a multiple of GL's default pack
            // alignment of 4, so the rows have no padding. The read comes before the swap, which
            // leaves the back buffer undefined.
            std::vector<std::uint8_t> px(static_cast<size_t>(k_width) * k_height * 4);
            glReadPixels(0, 0, k_width, k_height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
            window->swap();
            return px;
        };
        // GL rows run bottom-up; the stage's points top-down.
        auto at = [](const std::vector<std::uint8_t>& px, int x, int y) {
            // For the point (320, 340) the row is 360 - 1 - 340 = 19 and the byte index (19 * 640
            // + 320) * 4 = 49920.
            const size_t i = (static_cast<size_t>(k_height - 1 - y) * k_width + static_cast<size_t>(x)) * 4;
            return Rgb{px[i], px[i + 1], px[i + 2]};
        };
        auto is_red = [](Rgb c) { return c.r > 200 && c.g < 60 && c.b < 60; };
        auto is_green = [](Rgb c) { return c.r < 30 && c.g > 100 && c.b < 30; };

        auto px = draw_and_read();
        px = draw_and_read();  // the first frame builds the font texture
        EXPECT_TRUE(is_red(at(px, 320, 340)));  // inside 160..480 x 310..360
        // Two pixels inside the banner's top left corner; the green points lie ten pixels outside
        // its left and top edges.
        EXPECT_TRUE(is_red(at(px, 162, 312)));
        EXPECT_TRUE(is_green(at(px, 150, 340)));
        EXPECT_TRUE(is_green(at(px, 320, 300)));

        pkg::service_support::Presentation p;
        p.network = "U";
        p.creative.background = IM_COL32(20, 20, 230, 255);
        p.creative.length_s = 5;
        ASSERT_TRUE(stage.present(p));
        px = draw_and_read();
        int blue = 0;
        for (int y = 0; y < k_height; y += 9)
            for (int x = 0; x < k_width; x += 9) blue += at(px, x, y).b > 200;
        // The rounded-up divisions match the loops' steps: 40 rows of 72 points are 2880 samples,
        // of which more than 2304 must be blue.
        const int samples = ((k_height + 8) / 9) * ((k_width + 8) / 9);
        EXPECT_GT(blue, samples * 8 / 10);  // text and controls aside, the ad is all there is
        EXPECT_FALSE(is_green(at(px, 5, k_height / 2)));
    }
    // The block above has already destroyed the layer and the window, in that order, while SDL was
    // still running.
    SDL_Quit();
}

}  // namespace
