// PNG and JPEG output through stb_image_write; its implementation lives here and only here.
#include "engine/render/png_writer.h"

#include <algorithm>
#include <system_error>

// Private to this file, so it cannot clash with a copy of stb linked in by another library.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if __has_include(<stb/stb_image_write.h>)
#include <stb/stb_image_write.h>
#else
#include <stb_image_write.h>
#endif

namespace engine::render {

namespace {

// Saves RGBA pixels as image files through stb. Both writers first run the shared check, which
// compares the buffer with the image size and creates the parent folder, and hand the pixels to
// stb only if it passes. A failure returns false with the path in `error`; success leaves `error`
// as it was.
bool check_and_make_folder(const std::filesystem::path& path, int width, int height,
                           const std::vector<std::uint8_t>& rgba, std::string& error) {
    // The sign test must come first, as a negative size cast to size_t would turn huge. A 3 by 2
    // image needs exactly 24 bytes.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        error = "cannot write " + path.string() + ": " + std::to_string(rgba.size()) + " bytes for a " +
                std::to_string(width) + "x" + std::to_string(height) + " image";
        return false;
    }
    std::error_code ec;
    // The error_code overload reports a failure through ec, and a folder that already exists is
    // not one. A bare file name skips the call and leaves ec clear.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        error = "cannot create folder for " + path.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

bool write_png(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& rgba,
               std::string& error) {
    if (!check_and_make_folder(path, width, height, rgba, error)) return false;
    // The last argument is the row stride: rows are packed without padding, as the size check
    // requires.
    if (!stbi_write_png(path.string().c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

bool write_jpg(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& rgba,
               int quality, std::string& error) {
    if (!check_and_make_folder(path, width, height, rgba, error)) return false;
    if (!stbi_write_jpg(path.string().c_str(), width, height, 4, rgba.data(), std::clamp(quality, 1, 100))) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

}  // namespace engine::render
