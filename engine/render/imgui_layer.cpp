// The ImGui layer: fonts, backends and the frame bracket.
#include "engine/render/imgui_layer.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <spdlog/spdlog.h>

#include "engine/render/font_lookup.h"
#include "engine/render/gl.h"
#include "engine/render/window.h"

namespace engine::render {

std::unique_ptr<ImGuiLayer> ImGuiLayer::create(Window& window, std::string& error, FontSet fonts) {
    std::unique_ptr<ImGuiLayer> layer(new ImGuiLayer());
    layer->headless_ = false;
    layer->window_ = &window;
    if (!fonts.atlas) fonts = FontSet::build();
    layer->context_ = ImGui::CreateContext(fonts.atlas.get());
    ImGui::SetCurrentContext(layer->context_);
    ImGui::GetIO().IniFilename = nullptr;  // the game keeps no ImGui window layout on disk
    ImGui::StyleColorsDark();
    layer->use_fonts(std::move(fonts));
    if (!ImGui_ImplSDL2_InitForOpenGL(window.handle(), window.gl_context())) {
        error = "ImGui SDL2 backend would not start";
        return nullptr;
    }
    layer->sdl_backend_ = true;
    if (!ImGui_ImplOpenGL3_Init(glsl_version_string())) {
        error = "ImGui OpenGL3 backend would not start";
        return nullptr;
    }
    layer->gl_backend_ = true;
    if (!layer->upload_font_atlas(error)) return nullptr;
    return layer;
}

bool ImGuiLayer::upload_font_atlas(std::string& error) {
    ImGuiIO& io = ImGui::GetIO();
    ImFontAtlas* fonts = io.Fonts;
    {
        // The backend makes its shaders and buffers with a one-texel stand-in atlas in place.
        ImFontAtlas stand_in;
        stand_in.TexPixelsRGBA32 = static_cast<unsigned int*>(IM_ALLOC(sizeof(unsigned int)));
        *stand_in.TexPixelsRGBA32 = 0xffffffffu;
        stand_in.TexWidth = stand_in.TexHeight = 1;
        io.Fonts = &stand_in;
        const bool made = ImGui_ImplOpenGL3_CreateDeviceObjects();
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        io.Fonts = fonts;
        if (!made) {
            error = "ImGui OpenGL3 backend could not make its device objects";
            return false;
        }
    }
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGenTextures(1, &font_texture_);
    glBindTexture(GL_TEXTURE_2D, font_texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const GLint white_with_alpha[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, white_with_alpha[0]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, white_with_alpha[1]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, white_with_alpha[2]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, white_with_alpha[3]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(font_texture_)));
    // The glyphs are on the GPU now: the CPU copy is not needed again.
    fonts->ClearTexData();
    atlas_released_ = true;
    return true;
}

std::unique_ptr<ImGuiLayer> ImGuiLayer::create_headless(glm::vec2 display_size) {
    std::unique_ptr<ImGuiLayer> layer(new ImGuiLayer());
    FontSet fonts = FontSet::build();
    layer->context_ = ImGui::CreateContext(fonts.atlas.get());
    ImGui::SetCurrentContext(layer->context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    layer->use_fonts(std::move(fonts));
    // The built atlas's glyph layout is what text measuring needs; the texture id is never
    // used, nor are the pixels kept.
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));
    io.Fonts->ClearTexData();
    layer->set_display_size(display_size);
    return layer;
}

ImGuiLayer::~ImGuiLayer() {
    if (!context_) return;
    ImGui::SetCurrentContext(context_);
    if (in_frame_) ImGui::EndFrame();
    if (font_texture_) glDeleteTextures(1, &font_texture_);
    if (gl_backend_) ImGui_ImplOpenGL3_Shutdown();
    if (sdl_backend_) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context_);
}

FontSet::FontSet() = default;
FontSet::~FontSet() = default;
FontSet::FontSet(FontSet&&) noexcept = default;
FontSet& FontSet::operator=(FontSet&&) noexcept = default;

FontSet FontSet::build() {
    FontSet set;
    set.atlas = std::make_unique<ImFontAtlas>();
    ImFontAtlas& atlas = *set.atlas;
    // Found through fontconfig, as desktop programs find theirs; DejaVu Sans where it has no answer.
    const std::string regular = find_ui_font(false);
    const std::string bold = find_ui_font(true);
    // Each file read once for all its sizes, and dropped with ImGui's references to it once the
    // atlas is built: the glyphs are all the UI needs after that.
    std::vector<std::vector<unsigned char>> files;
    files.reserve(2);
    for (const auto& [path, into] : {std::pair{regular, &set.regular}, std::pair{bold, &set.bold}}) {
        std::vector<unsigned char> bytes;
        std::error_code size_error;
        const auto file_bytes = path.empty() ? 0 : std::filesystem::file_size(path, size_error);
        if (!size_error && file_bytes > 0) {
            std::ifstream in(path, std::ios::binary);
            bytes.resize(static_cast<size_t>(file_bytes));
            if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) bytes.clear();
        }
        if (bytes.empty()) {
            spdlog::warn("render: {} UI font {} not found; the UI uses ImGui's built-in font",
                         into == &set.bold ? "bold" : "regular", path.empty() ? "(none through fontconfig nor DejaVu)" : path);
            continue;
        }
        files.push_back(std::move(bytes));
        std::vector<unsigned char>& file = files.back();
        for (int size : ImGuiLayer::font_sizes) {
            ImFontConfig config;
            config.OversampleH = 1;  // big sizes at 1x keep the atlas small; text stays crisp
            config.PixelSnapH = true;
            config.FontDataOwnedByAtlas = false;  // one copy of the file for every size
            if (ImFont* f = atlas.AddFontFromMemoryTTF(file.data(), static_cast<int>(file.size()),
                                                       static_cast<float>(size), &config))
                (*into)[size] = f;
        }
    }
    set.fallback = atlas.AddFontDefault();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &w, &h);
    atlas.ClearInputData();
    return set;
}

void ImGuiLayer::use_fonts(FontSet fonts) {
    fonts_ = fonts.atlas ? std::move(fonts) : FontSet::build();
    // The first font added is ImGui's default; make it the regular 18 px one where we have it.
    if (!fonts_.regular.empty()) ImGui::GetIO().FontDefault = fonts_.regular.begin()->second;
}

ImFont* ImGuiLayer::font(int pixels, bool bold) const {
    const std::map<int, ImFont*>& set = bold && !fonts_.bold.empty() ? fonts_.bold : fonts_.regular;
    if (set.empty()) return fonts_.fallback;
    ImFont* best = set.begin()->second;
    int best_gap = std::abs(set.begin()->first - pixels);
    for (const auto& [size, f] : set) {
        if (std::abs(size - pixels) < best_gap) {
            best = f;
            best_gap = std::abs(size - pixels);
        }
    }
    return best;
}

void ImGuiLayer::set_display_size(glm::vec2 size) {
    // Held to at least 1 by 1. With a window the value is merely stored, since the SDL backend
    // sets ImGui's display size itself.
    display_size_ = glm::max(size, glm::vec2(1.0f));
    if (headless_) {
        ImGui::SetCurrentContext(context_);
        ImGui::GetIO().DisplaySize = ImVec2(display_size_.x, display_size_.y);
    }
}

bool ImGuiLayer::process_event(const SDL_Event& event) {
    ImGui::SetCurrentContext(context_);
    // The backend sees the event first, but ImGui works out the capture flags in NewFrame, so the
    // answer reflects the last frame begun.
    if (sdl_backend_) ImGui_ImplSDL2_ProcessEvent(&event);
    const ImGuiIO& io = ImGui::GetIO();
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT: return io.WantCaptureKeyboard;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL: return io.WantCaptureMouse;
        default: return false;
    }
}

void ImGuiLayer::begin_frame(float dt) {
    ImGui::SetCurrentContext(context_);
    if (in_frame_) ImGui::EndFrame();  // a frame begun twice drops the unfinished one
    if (headless_) {
        ImGuiIO& io = ImGui::GetIO();
        // ImGui expects time to move forward, so a zero or negative `dt` becomes a sixtieth of a
        // second.
        io.DeltaTime = dt > 0.0f ? dt : 1.0f / 60.0f;
        io.DisplaySize = ImVec2(display_size_.x, display_size_.y);
    } else {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        // The backend has the atlas on the GPU after its first frame: the CPU copies (alpha and
        // RGBA, several MB for eight font sizes) are not needed again.
        if (!atlas_released_) {
            ImGui::GetIO().Fonts->ClearTexData();
            atlas_released_ = true;
        }
    }
    ImGui::NewFrame();
    in_frame_ = true;
}

void ImGuiLayer::end_frame() {
    // Without a begun frame there is nothing to render, so a stray second call does nothing.
    if (!in_frame_) return;
    ImGui::SetCurrentContext(context_);
    ImGui::Render();
    in_frame_ = false;
    if (gl_backend_) {
        const glm::ivec2 px = window_->drawable_size();
        // The scene may have left an offscreen framebuffer bound; the UI goes to the window, at
        // its size in drawable pixels.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, px.x, px.y);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    }
}

}  // namespace engine::render
