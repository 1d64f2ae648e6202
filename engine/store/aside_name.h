// Where a damaged file is moved aside: "<name>.corrupt-<UTC time>", numbered when that is taken.
#pragma once

#include <filesystem>

namespace engine {

// The first free "<file>.corrupt-<UTC time>[-N]" beside `file` (free: nothing there, not even a
// dangling link). Shared by every store that keeps a damaged file's bytes for whoever looks.
std::filesystem::path aside_name(const std::filesystem::path& file);

}  // namespace engine
