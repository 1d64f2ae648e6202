// The level gallery: two levels of different themes photographed at every moment, one contact sheet
// and a page naming each level's theme, with pictures that tell the two levels apart.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#if __has_include(<stb/stb_image.h>)
#include <stb/stb_image.h>
#else
#include <stb_image.h>
#endif

#include "app/gallery.h"
#include "app/game_app.h"
#include "tests/support/xvfb_display.h"

namespace {

namespace fs = std::filesystem;

struct Picture {
    int width = 0, height = 0;
    double r = 0, g = 0, b = 0;  // average colour
};

Picture read_picture(const fs::path& path) {
    Picture p;
    int channels = 0;
    unsigned char* px = stbi_load(path.string().c_str(), &p.width, &p.height, &channels, 3);
    if (!px) return p;
    const std::size_t n = static_cast<std::size_t>(p.width) * p.height;
    for (std::size_t i = 0; i < n; ++i) {
        p.r += px[i * 3];
        p.g += px[i * 3 + 1];
        p.b += px[i * 3 + 2];
    }
    p.r /= n;
    p.g /= n;
    p.b /= n;
    stbi_image_free(px);
    return p;
}

TEST(Gallery, TwoLevelsAtEveryMomentOnOneSheet) {
    std::string error;
    auto display = hrtest::XvfbDisplay::ensure(error);
    ASSERT_TRUE(display) << "no display: " << error;
    const fs::path dir = fs::temp_directory_path() / ("hazardrun-gallery-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    {
        app::GameApp game(app::AppOptions::headless_run(HR_CONTENT_DIR));
        app::GalleryOptions g;
        g.levels = {1, 2};
        g.width = 320;
        g.height = 180;
        g.sample_every = 0;
        ASSERT_EQ(app::run_gallery(dir, game, g), 0);
    }
    SDL_Quit();  // before the X server goes

    for (const char* shot : {"level01_start.jpg", "level01_drive3s.jpg", "level01_drive8s.jpg", "level01_drive13s.jpg",
                             "level02_start.jpg", "level02_drive13s.jpg"}) {
        const Picture p = read_picture(dir / shot);
        EXPECT_EQ(p.width, 320) << shot;
        EXPECT_EQ(p.height, 180) << shot;
    }
    const Picture sheet = read_picture(dir / "contact_sheet.jpg");
    EXPECT_EQ(sheet.height, 180 / 4 + 6);  // one row of levels
    EXPECT_GT(sheet.width, 2 * 4 * 320 / 4);

    // A meadow and a desert canyon: the canyon's sand is redder and less green than the grass.
    const Picture meadow = read_picture(dir / "level01_drive8s.jpg");
    const Picture canyon = read_picture(dir / "level02_drive8s.jpg");
    EXPECT_GT(canyon.r - canyon.g, meadow.r - meadow.g + 10.0);

    std::ifstream in(dir / "index.html");
    std::stringstream page;
    page << in.rdbuf();
    EXPECT_NE(page.str().find("Meadow"), std::string::npos);
    EXPECT_NE(page.str().find("Desert canyon"), std::string::npos);
    EXPECT_NE(page.str().find("level02_drive8s.jpg"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
