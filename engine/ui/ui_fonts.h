// The fonts the UI draws with, by pixel size; the renderer's ImGui layer loads them.
#pragma once

#include <utility>
#include <vector>

struct ImFont;

namespace engine::ui {

class UiFonts {
public:
    struct Choice {
        ImFont* font = nullptr;
        float size = 0.0f;  // the pixel size the font was built at
    };

    void add(float pixel_size, ImFont* font);
    // The font built nearest to `pixel_size` (ties: the larger, which scales down more cleanly);
    // drawing scales it to the size asked. Empty when no font was added.
    Choice pick(float pixel_size) const;
    bool empty() const { return fonts_.empty(); }

private:
    std::vector<Choice> fonts_;
};

}  // namespace engine::ui
