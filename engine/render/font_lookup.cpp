// The UI font through fontconfig; ImGui reads only TrueType and OpenType files.
#include "engine/render/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <string_view>

namespace engine::render {
namespace {

// The error_code overload reports a missing or unreadable path as false instead of throwing.
bool loadable_font_file(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    const std::string ext = std::filesystem::path(path).extension().string();
    // The match is exact, so a collection (.ttc) or a mixed-case ending is turned down.
    return ext == ".ttf" || ext == ".otf" || ext == ".TTF" || ext == ".OTF";
}

std::string fontconfig_match(bool bold) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return {};
    std::string found;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans,sans-serif"));
    if (pattern) {
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        // Both substitutions must run before FcFontMatch: they apply the user's rules and fill in
        // the properties left unset.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            FcChar8* file = nullptr;
            // The string belongs to the match pattern, so it is copied into `found` before the
            // pattern is destroyed.
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
                found = reinterpret_cast<const char*>(file);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    // Fontconfig returns its closest font, which may be in another format, so the result is
    // checked before use.
    return loadable_font_file(found) ? found : std::string();
}

}  // namespace

// Tries fontconfig first; the fixed path must pass the same file check, so the result is either
// empty or an existing file.
std::string find_ui_font(bool bold) {
    if (std::string file = fontconfig_match(bold); !file.empty()) return file;
    const std::string fallback = std::string("/usr/share/fonts/truetype/dejavu/") +
                                 (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
    return loadable_font_file(fallback) ? fallback : std::string();
}

}  // namespace engine::render
