// Dear ImGui set-up for the UI layer: context, DejaVu fonts at the game's sizes, SDL2 and OpenGL3
// backends in a window, or a font atlas alone so UI code runs headless.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

struct ImFont;
struct ImFontAtlas;
struct ImGuiContext;
union SDL_Event;

namespace engine::render {

class Window;

// The UI's fonts, rasterised into an atlas: DejaVu Sans regular and bold at each of the UI's sizes
// and ImGui's own font as the fallback. Building one takes tens of milliseconds of CPU and needs
// neither GL nor an ImGui context, so the window builds it on a thread while it opens.
struct FontSet {
    std::unique_ptr<ImFontAtlas> atlas;  // built: its glyph layout is ready, its pixels in alpha
    std::map<int, ImFont*> regular, bold;
    ImFont* fallback = nullptr;

    FontSet();
    ~FontSet();
    FontSet(FontSet&&) noexcept;
    FontSet& operator=(FontSet&&) noexcept;
    static FontSet build();
};

class ImGuiLayer {
public:
    // The sizes, in pixels, the UI asks for; others resolve to the nearest of these.
    static constexpr int font_sizes[] = {18, 28, 44, 72};

    // With the window's GL context current. nullptr with `error` set if a backend will not start.
    // `fonts` built beforehand (FontSet::build, on any thread), or built here when empty.
    static std::unique_ptr<ImGuiLayer> create(Window& window, std::string& error, FontSet fonts = {});
    // No GL: the atlas is built on the CPU and draw data is produced but not drawn.
    static std::unique_ptr<ImGuiLayer> create_headless(glm::vec2 display_size = {1280.0f, 720.0f});
    ~ImGuiLayer();
    ImGuiLayer(const ImGuiLayer&) = delete;
    ImGuiLayer& operator=(const ImGuiLayer&) = delete;

    // True if ImGui wants the event for itself (typing in a field, a drag on a window).
    bool process_event(const SDL_Event& event);
    // `dt` is only used headless; with a window the backend measures time itself.
    void begin_frame(float dt = 1.0f / 60.0f);
    // Finishes the ImGui frame and draws it over the scene (headless: builds the draw data only).
    void end_frame();

    // The loaded font nearest in size, regular or bold; never nullptr (ImGui's own font if DejaVu
    // is missing).
    ImFont* font(int pixels, bool bold = false) const;
    bool headless() const { return headless_; }
    ImGuiContext* context() const { return context_; }
    void set_display_size(glm::vec2 size);

private:
    ImGuiLayer() = default;
    void use_fonts(FontSet fonts);
    FontSet fonts_;

    ImGuiContext* context_ = nullptr;
    Window* window_ = nullptr;
    bool headless_ = true;
    bool sdl_backend_ = false, gl_backend_ = false;
    bool in_frame_ = false;
    bool atlas_released_ = false;
    unsigned font_texture_ = 0;  // the atlas on the GPU, one byte a texel (see upload_font_atlas)

    // Gives the backend its device objects without its font texture, and uploads the atlas as a
    // one-channel texture read as white with the atlas in alpha: the backend's own upload would
    // build an RGBA copy of the atlas first and keep four bytes a texel in the driver.
    bool upload_font_atlas(std::string& error);
    glm::vec2 display_size_{1280.0f, 720.0f};
};

}  // namespace engine::render
