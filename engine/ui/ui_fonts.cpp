// Font choice by size.
#include "engine/ui/ui_fonts.h"

#include <cmath>

namespace engine::ui {

// Collects fonts with their build sizes and scans for the nearest; null fonts and sizes of zero or
// less are dropped.
void UiFonts::add(float pixel_size, ImFont* font) {
    if (!font || pixel_size <= 0.0f) return;
    fonts_.push_back(Choice{font, pixel_size});
}

UiFonts::Choice UiFonts::pick(float pixel_size) const {
    Choice best;
    float best_gap = 0.0f;
    for (const Choice& c : fonts_) {
        const float gap = std::abs(c.size - pixel_size);
        // With 16 and 32 added, asking for 24 leaves a gap of 8 both ways, and 32 wins in either
        // order.
        if (!best.font || gap < best_gap || (gap == best_gap && c.size > best.size)) {
            best = c;
            best_gap = gap;
        }
    }
    return best;
}

}  // namespace engine::ui
