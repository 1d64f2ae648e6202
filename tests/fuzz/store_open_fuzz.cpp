// Fuzz target: any bytes on disk as the settings file must open without a crash, and the store
// must then read and write normally.
#include "engine/store/settings_store.h"

#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace {

namespace fs = std::filesystem;

const fs::path& scratch_dir() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "hr-store-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) abort();
        spdlog::set_level(spdlog::level::off);  // every bad input is logged otherwise
        return fs::path(pattern);
    }();
    return dir;
}

// Each input starts from an empty directory: no moved-aside files or logs of the last one.
void clear(const fs::path& dir) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& dir = scratch_dir();
    clear(dir);
    const fs::path file = dir / "settings.db";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    auto store = engine::SettingsStore::open(file);
    (void)store->get_int("CurrentLevel");
    (void)store->get_float("Volume", 1.0f);
    (void)store->get_string("Reward");
    (void)store->entries();
    store->set_int("TotalCash", 500);
    if (store->get_int("TotalCash") != 500) abort();  // a write is visible at once, whatever the file was
    return 0;
}
