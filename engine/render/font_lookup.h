// Where the UI's font files are: asked of fontconfig, as every desktop program finds its fonts,
// with DejaVu Sans at its Debian path when fontconfig has no answer.
#pragma once

#include <string>

namespace engine::render {

// A TrueType or OpenType file for the UI's sans-serif face (DejaVu Sans preferred), regular or
// bold; empty when neither fontconfig nor the fallback path has one.
std::string find_ui_font(bool bold);

}  // namespace engine::render
