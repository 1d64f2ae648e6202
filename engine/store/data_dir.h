// Picks the directory that holds the player's settings store and log file.
#pragma once

#include <filesystem>
#include <optional>

namespace engine {

// The store file inside a data directory.
inline constexpr const char* settings_file_name = "settings.db";

// The data directory for this run, created if missing:
// - `override_dir` (from --data-dir) when given;
// - else, with `fresh` (--fresh), a new empty temporary directory;
// - else the per-user directory SDL reports for org "hazardrun", app "hazardrun",
//   or $HOME/.local/share/hazardrun when SDL cannot give one.
// Never throws: a directory that cannot be created is logged and returned anyway, and the
// store opened there falls back to memory.
std::filesystem::path resolve_data_dir(const std::optional<std::filesystem::path>& override_dir,
                                       bool fresh);

}  // namespace engine
