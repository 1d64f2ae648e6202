// Resolves the data directory from --data-dir, --fresh or the per-user location.
#include "engine/store/data_dir.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace engine {
namespace fs = std::filesystem;

namespace {

// The error_code overloads report failure without throwing. The is_directory check also covers a
// path that already exists as something other than a directory.
void ensure_directory(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec)) {
        spdlog::error("data directory {}: cannot be created ({})", dir.string(),
                      ec ? ec.message() : "a file of that name is in the way");
    }
}

fs::path temporary_root() {
    std::error_code ec;
    fs::path root = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : root;
}

fs::path new_temporary_directory() {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string, and pattern
    // then holds the real name, such as /tmp/hazardrun-a1B2c3.
    std::string pattern = (temporary_root() / "hazardrun-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        // Extremely unlikely (temp full or unwritable); the store will fall back to memory.
        spdlog::error("data directory: cannot create a temporary directory from {}", pattern);
    }
    return pattern;
}

fs::path per_user_directory() {
    // SDL_GetPrefPath needs no SDL_Init and creates the directory itself.
    if (char* pref = SDL_GetPrefPath("hazardrun", "hazardrun")) {
        // The path copies the text, so SDL's buffer can be freed before returning.
        fs::path dir(pref);
        SDL_free(pref);
        return dir;
    }
    spdlog::warn("data directory: SDL gives no per-user directory ({}); using $HOME/.local/share",
                 SDL_GetError());
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset; joined as it is, it would give a path relative to the working
    // directory.
    fs::path dir = (home && *home) ? fs::path(home) / ".local" / "share" / "hazardrun"
                                   : temporary_root() / "hazardrun";
    ensure_directory(dir);
    return dir;
}

}  // namespace

// A non-empty override wins even when fresh is set, while an empty one counts as not given. Only
// the override needs ensure_directory here, since the other two helpers create their own
// directories.
fs::path resolve_data_dir(const std::optional<fs::path>& override_dir, bool fresh) {
    if (override_dir && !override_dir->empty()) {
        ensure_directory(*override_dir);
        return *override_dir;
    }
    if (fresh) return new_temporary_directory();
    return per_user_directory();
}

}  // namespace engine
