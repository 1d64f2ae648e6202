// Writing RGBA pixels to a PNG file (screenshots, test images).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine::render {

// `rgba` holds width * height pixels, top row first. Creates missing parent folders. On failure
// returns false with `error` naming the file.
bool write_png(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& rgba,
               std::string& error);

}  // namespace engine::render
