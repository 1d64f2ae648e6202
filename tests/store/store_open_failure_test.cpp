// What the settings store does with files it cannot use: move them aside, or live in memory.
#include "engine/store/keys.h"
#include "engine/store/settings_store.h"

#include "tests/store/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using engine::SettingsStore;
using store_test::read_bytes;
using store_test::TempDir;
using store_test::write_bytes;

void exec(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A real store with enough pages that damage lands in the data, not only in the header.
void make_store(const fs::path& file) {
    auto store = SettingsStore::open(file);
    for (int i = 0; i < 400; ++i) {
        store->set_string(engine::composite_key("Animation", i), std::string(200, 'a' + i % 26));
    }
}

std::string random_bytes(size_t n) {
    std::mt19937 rng(1234);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    return bytes;
}

struct Damage {
    const char* what;
    std::function<void(const fs::path&)> make;
    bool needs_non_root = false;
    bool stray_log = false;  // a -wal file beside it, which must move along
};

TEST(SettingsStoreOpen, UnusableFilesAreMovedAsideAndTheStoreStartsEmpty) {
    const Damage cases[] = {
        {"random bytes, with a stray log beside them",
         [](const fs::path& f) {
             write_bytes(f, random_bytes(8192));
             write_bytes(f.string() + "-wal", random_bytes(600));
         },
         false, true},
        {"truncated database",
         [](const fs::path& f) {
             make_store(f);
             fs::resize_file(f, fs::file_size(f) / 2);
         }},
        {"pages overwritten in the middle",
         [](const fs::path& f) {
             make_store(f);
             std::string bytes = read_bytes(f);
             bytes.replace(bytes.size() / 2, 3000, random_bytes(3000));
             write_bytes(f, bytes);
         }},
        {"a directory where the file should be",
         [](const fs::path& f) { fs::create_directory(f); }},
        {"another program's database",
         [](const fs::path& f) { exec(f, "CREATE TABLE scores(name TEXT, points INTEGER)"); }},
        {"a store of a newer version",
         [](const fs::path& f) {
             make_store(f);
             exec(f, "PRAGMA user_version = 99");
         }},
        {"a store whose table has another layout",
         [](const fs::path& f) {
             exec(f, "CREATE TABLE prefs(key TEXT PRIMARY KEY, blob); PRAGMA user_version = 1");
         }},
        {"an unreadable file",
         [](const fs::path& f) {
             make_store(f);
             chmod(f.c_str(), 0);
         },
         true},
    };
    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.what);
        if (damage.needs_non_root && geteuid() == 0) continue;  // root reads everything
        TempDir dir;
        const fs::path file = dir / "settings.db";
        damage.make(file);
        const bool was_directory = fs::is_directory(file);
        const std::string before = was_directory ? "" : read_bytes(file);

        {
            auto store = SettingsStore::open(file);
            const auto& report = store->open_report();
            EXPECT_TRUE(report.moved_aside);
            EXPECT_FALSE(report.in_memory) << report.reason;
            EXPECT_FALSE(report.reason.empty());
            EXPECT_EQ(report.moved_to.parent_path(), file.parent_path());
            EXPECT_EQ(report.moved_to.filename().string().rfind("settings.db.corrupt-", 0), 0u)
                << report.moved_to;
            if (!was_directory) {
                chmod(report.moved_to.c_str(), 0600);
                EXPECT_TRUE(read_bytes(report.moved_to) == before) << "the old bytes must be kept as they were";
            }
            if (damage.stray_log) {
                const std::string suffix = report.moved_to.string().substr(file.string().size());
                EXPECT_TRUE(fs::exists(file.string() + "-wal" + suffix));
            }
            EXPECT_TRUE(store->entries().empty());
            EXPECT_EQ(store->path(), file);
            store->set_int("UnlockLevel", 4);
        }
        auto reopened = SettingsStore::open(file);
        EXPECT_FALSE(reopened->open_report().moved_aside) << reopened->open_report().reason;
        EXPECT_EQ(reopened->get_int("UnlockLevel"), 4);
    }
}

TEST(SettingsStoreOpen, AnEmptyFileIsAFreshStoreNotDamage) {
    TempDir dir;
    const fs::path file = dir / "settings.db";
    write_bytes(file, "");
    auto store = SettingsStore::open(file);
    EXPECT_FALSE(store->open_report().moved_aside);
    EXPECT_FALSE(store->open_report().in_memory);
    store->set_int("Privacy", 1);
    EXPECT_EQ(SettingsStore::open(file)->get_int("Privacy"), 1);
}

TEST(SettingsStoreOpen, ASecondMoveAsideInTheSameSecondGetsItsOwnName) {
    TempDir dir;
    const fs::path file = dir / "settings.db";
    write_bytes(file, random_bytes(4096));
    const fs::path first = SettingsStore::open(file)->open_report().moved_to;
    write_bytes(file, random_bytes(4096));
    const fs::path second = SettingsStore::open(file)->open_report().moved_to;
    EXPECT_NE(first, second);
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
}

TEST(SettingsStoreOpen, WhereNoFileCanBeMadeTheStoreLivesInMemory) {
    TempDir dir;
    write_bytes(dir / "blocker", "a file, not a directory");
    const fs::path read_only = dir / "read-only";
    fs::create_directory(read_only);
    chmod(read_only.c_str(), 0555);

    const fs::path locations[] = {dir / "blocker" / "settings.db", read_only / "settings.db"};
    for (const fs::path& file : locations) {
        SCOPED_TRACE(file.string());
        if (file.parent_path() == read_only && geteuid() == 0) continue;  // root writes anyway
        auto store = SettingsStore::open(file);
        const auto& report = store->open_report();
        EXPECT_TRUE(report.in_memory);
        EXPECT_FALSE(report.moved_aside);
        EXPECT_FALSE(report.reason.empty());
        EXPECT_TRUE(store->path().empty());
        store->set_float("Volume", 0.5f);
        EXPECT_EQ(store->get_float("Volume", 1.0f), 0.5f);
    }
}

// A store that another process holds locked is in use, not damaged: it must not be moved.
TEST(SettingsStoreOpen, AFileLockedByAnotherProcessIsLeftAlone) {
    TempDir dir;
    const fs::path file = dir / "settings.db";
    {
        auto store = SettingsStore::open(file);
        store->set_int("TotalCash", 10000);
    }
    sqlite3* other = nullptr;
    sqlite3_open(file.c_str(), &other);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    {
        auto store = SettingsStore::open(file);
        EXPECT_FALSE(store->open_report().moved_aside);
        EXPECT_TRUE(store->open_report().in_memory);
    }
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(SettingsStore::open(file)->get_int("TotalCash"), 10000);
}

}  // namespace
