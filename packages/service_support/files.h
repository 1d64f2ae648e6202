// Small file helpers for caches in the data folder: whole-file reads and crash-safe replacement.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "engine/core/outside_input.h"

namespace pkg::service_support {

// A regular file of at most `max_bytes`; a folder, pipe or device is an error naming the file.
bool read_file(const std::filesystem::path& path, std::string& out, std::string& error,
               std::size_t max_bytes = engine::k_max_outside_file_bytes);
// Writes a temporary file beside `path`, syncs it and renames it over `path`, so a crash leaves
// either the old file or the new one, never a torn one.
bool write_file_atomically(const std::filesystem::path& path, const std::string& text, std::string& error);

}  // namespace pkg::service_support
