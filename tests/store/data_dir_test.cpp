// Where the data directory comes from: --data-dir, --fresh or the per-user location.
#include "engine/store/data_dir.h"

#include "tests/store/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using store_test::TempDir;

// The test itself makes none of the three levels a, b and data, so the call has to create missing
// parents as well.
TEST(DataDir, OverrideIsUsedAndCreated) {
    TempDir dir;
    const fs::path wanted = dir / "a/b/data";
    EXPECT_EQ(engine::resolve_data_dir(wanted, true), wanted);  // --data-dir wins over --fresh
    EXPECT_TRUE(fs::is_directory(wanted));
}

TEST(DataDir, FreshGivesANewEmptyDirectoryEachTime) {
    const fs::path a = engine::resolve_data_dir(std::nullopt, true);
    const fs::path b = engine::resolve_data_dir(std::nullopt, true);
    EXPECT_NE(a, b);
    // The test removes both directories itself once they are checked.
    for (const fs::path& p : {a, b}) {
        EXPECT_TRUE(fs::is_directory(p));
        EXPECT_TRUE(fs::is_empty(p));
        fs::remove_all(p);
    }
}

TEST(DataDir, DefaultIsThePerUserDirectory) {
    TempDir dir;
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied because the setenv below may invalidate the pointer getenv returned.
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    const fs::path got = engine::resolve_data_dir(std::nullopt, false);
    // Restored before the checks; a variable that was unset is unset again, not left as an empty
    // string.
    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1); else unsetenv("XDG_DATA_HOME");

    EXPECT_TRUE(fs::is_directory(got));
    const std::string text = got.string();
    // Searching backwards from position 0 can match only at index 0, so this is a prefix test.
    EXPECT_EQ(text.rfind(dir.path().string(), 0), 0u) << text;
    EXPECT_NE(text.find("hazardrun"), std::string::npos) << text;
}

}  // namespace
