// Small file helpers for caches in the data folder: whole-file reads and crash-safe replacement.
#pragma once

#include <filesystem>
#include <string>

namespace pkg::service_support {

bool read_file(const std::filesystem::path& path, std::string& out, std::string& error);
// Writes a temporary file beside `path`, syncs it and renames it over `path`, so a crash leaves
// either the old file or the new one, never a torn one.
bool write_file_atomically(const std::filesystem::path& path, const std::string& text, std::string& error);

}  // namespace pkg::service_support
