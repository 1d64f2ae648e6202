// Where a damaged file is moved aside.
#include "engine/store/aside_name.h"

#include <ctime>
#include <string>
#include <system_error>

namespace engine {

namespace {

// Resolves to whole seconds, so two calls within one second give the same text; aside_name() tells
// them apart by number.
std::string utc_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

bool present(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

}  // namespace

std::filesystem::path aside_name(const std::filesystem::path& file) {
    const std::string base = file.string() + ".corrupt-" + utc_stamp();
    std::string aside = base;
    // Numbering starts at 2 because the plain name counts as the first: base, then base-2, then
    // base-3.
    for (int n = 2; present(aside); ++n) aside = base + "-" + std::to_string(n);
    return aside;
}

}  // namespace engine
