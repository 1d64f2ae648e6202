// The UI font: fontconfig's answer where it has one, DejaVu Sans at its Debian path where not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/render/font_lookup.h"

namespace {

namespace fs = std::filesystem;

TEST(UiFont, FontconfigGivesALoadableFileAndDejaVuStandsInWhenItHasNone) {
    for (bool bold : {false, true}) {
        const std::string file = engine::render::find_ui_font(bold);
        ASSERT_FALSE(file.empty()) << "no UI font (fonts-dejavu-core is in scripts/deps)";
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
        const std::string ext = fs::path(file).extension().string();
        EXPECT_TRUE(ext == ".ttf" || ext == ".otf") << file;
    }

    // A fontconfig set-up that knows no font at all: the fixed DejaVu path answers.
    const fs::path conf = fs::temp_directory_path() / ("hr_no_fonts_" + std::to_string(::getpid()) + ".conf");
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    const char* old = std::getenv("FONTCONFIG_FILE");
    const std::string saved = old ? old : "";
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    const std::string regular = engine::render::find_ui_font(false);
    const std::string bold = engine::render::find_ui_font(true);
    if (old) setenv("FONTCONFIG_FILE", saved.c_str(), 1); else unsetenv("FONTCONFIG_FILE");
    fs::remove(conf);
    EXPECT_EQ(regular, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    EXPECT_EQ(bold, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
}

}  // namespace
