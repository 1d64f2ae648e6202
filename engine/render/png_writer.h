// Writing RGBA pixels to PNG or JPEG files (screenshots, test images, the level gallery).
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

// The same as a JPEG of `quality` 1..100 (alpha is dropped): for pictures kept small.
bool write_jpg(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& rgba,
               int quality, std::string& error);

}  // namespace engine::render
