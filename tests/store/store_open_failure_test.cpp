// What the settings store does with files it cannot use: move them aside, or live in memory.
#include "engine/store/keys.h"
#include "engine/store/settings_store.h"

#include "tests/store/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <functional>
#include <random>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using engine::SettingsStore;
using store_test::read_bytes;
using store_test::TempDir;
using store_test::write_bytes;

// Builds files that the settings store cannot use, opens the store on them, and checks both what
// the open report says and what later reads and writes give. The damaged files come from helpers
// that write raw bytes, run SQL through sqlite3 directly, or spoil a store made the normal way.
// The cases of a healthy but unwritable store run in a forked child whose findings return through
// a pipe as text; the parent searches that text and then opens the store once more to see what
// reached the file.
void exec(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A real store with enough pages that damage lands in the data, not only in the header.
void make_store(const fs::path& file) {
    auto store = SettingsStore::open(file);
    // 400 values of 200 characters come to 80000 bytes before keys and page overhead, so both the
    // half point used for truncation and the 3000 bytes overwritten there lie far behind the
    // header.
    for (int i = 0; i < 400; ++i) {
        store->set_string(engine::composite_key("Animation", i), std::string(200, 'a' + i % 26));
    }
}

std::string random_bytes(size_t n) {
    // The fixed seed gives the same bytes on every run, so a failing case can be repeated; a
    // shorter request yields a prefix of a longer one.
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
             // The version is set as well, so the columns of prefs, not a missing version, are
             // what the store has to object to.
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
                // The suffix is what the move added to the full path: settings.db moved to
                // settings.db.corrupt-X gives .corrupt-X, and the log is then expected at
                // settings.db-wal.corrupt-X.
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
    // The write is committed by the store's worker; a second store on the file sees it once it is.
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(SettingsStore::open(file)->get_int("Privacy"), 1);
}

TEST(SettingsStoreOpen, ASecondMoveAsideInTheSameSecondGetsItsOwnName) {
    TempDir dir;
    const fs::path file = dir / "settings.db";
    write_bytes(file, random_bytes(4096));
    const fs::path first = SettingsStore::open(file)->open_report().moved_to;
    // Both opens follow each other at once, so a name built from the clock in seconds alone would
    // mostly repeat, and the second rename would replace the first file.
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

    // The first location fails for root as well, since a regular file stands where a folder is
    // needed; the second fails by permissions.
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
    // A second connection in this process plays the other process; SQLite makes the two conflict
    // in the same way. In WAL mode BEGIN EXCLUSIVE alone would still let others read, so the
    // locking mode is set first.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    {
        auto store = SettingsStore::open(file);
        EXPECT_FALSE(store->open_report().moved_aside);
        EXPECT_TRUE(store->open_report().in_memory);
    }
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    // In exclusive locking mode the lock outlives COMMIT, and closing the connection is what frees
    // the file for the last open.
    sqlite3_close(other);
    EXPECT_EQ(SettingsStore::open(file)->get_int("TotalCash"), 10000);
}

// Runs `body` in a forked child, so that a file-size limit or a dropped user stays there; what
// it writes to `out` comes back to the test.
struct ChildRun {
    int status = -1;  // the exit status, or -1 when a signal ended it
    std::string out;
};

// The body returns the child's exit status and fills a string that is sent in one go after it
// returns. The parent's memory is only a copy in there, so nothing but the status, the text and
// changes to files gets back.
ChildRun in_child(const std::function<int(std::string&)>& body) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string out;
        const int status = body(out);
        if (write(fds[1], out.data(), out.size()) < 0) _exit(3);
        // _exit skips the exit handlers and stdio buffers copied from the parent, and no
        // destructor of the test's own objects, such as TempDir, runs in the child.
        _exit(status);
    }
    // The parent's copy of the write end has to go, or the read loop would never see the end of
    // the pipe.
    close(fds[1]);
    ChildRun run;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) run.out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    // Reaped only after the pipe is drained, so a child with more text than the pipe holds cannot
    // block both sides.
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Root ignores file permissions, so there the child becomes an unprivileged user that owns the
// scratch folder; where that is not allowed, read-only cases are skipped.
constexpr uid_t unprivileged = 65534;
constexpr int child_cannot_drop = 77;

// Has to run while still root, before the fork, because only root may give files away. lchown
// changes a link itself and not its target, so nothing a link points to outside the folder changes
// owner.
void hand_to_unprivileged(const fs::path& dir) {
    if (geteuid() != 0) return;
    std::error_code ec;
    if (lchown(dir.c_str(), unprivileged, unprivileged) != 0) return;
    for (const auto& entry : fs::recursive_directory_iterator(dir, ec)) {
        if (lchown(entry.path().c_str(), unprivileged, unprivileged) != 0) return;
    }
}

bool become_unprivileged() {
    if (geteuid() != 0) return true;
    // The group goes first, since after setuid the process has no right left to change it.
    return setgid(unprivileged) == 0 && setuid(unprivileged) == 0 && geteuid() != 0;
}

std::string flag(bool b) { return b ? "1" : "0"; }

// Moves the soft limit only and keeps the hard one, so a process without privileges can raise it
// again; RLIM_INFINITY here means as high as the hard limit allows.
void limit_file_size(rlim_t bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes == RLIM_INFINITY ? limit.rlim_max : bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

struct Unwritable {
    const char* what;
    const char* reason_says;                         // what the store says happened
    bool needs_permissions;                          // root must drop to an unprivileged user
    std::function<void(const fs::path& dir)> block;  // run in the child, before the store opens
    std::function<void(const fs::path& dir)> lift;   // run in the child, once the store is open
};

// A healthy store that cannot be written at start (disk full, file-size limit, read-only file
// or folder) is no damaged store: all progress shows, the failure is noticed once, the game's
// writes hold for the run and reach the file once it can be written again. Nothing is moved.
TEST(SettingsStoreOpen, AHealthyStoreThatCannotBeWrittenIsReadAndSavedLater) {
    const Unwritable cases[] = {
        {"a file-size limit (as a full disk)", "cannot write: a file-size limit stops the write", false,
         [](const fs::path&) {
             // Writes past the limit fail instead of ending the process.
             std::signal(SIGXFSZ, SIG_IGN);
             limit_file_size(0);
         },
         [](const fs::path&) { limit_file_size(RLIM_INFINITY); }},
        {"a read-only store file", "cannot write: the file is read-only", true,
         [](const fs::path& dir) { chmod((dir / "settings.db").c_str(), 0444); },
         [](const fs::path& dir) { chmod((dir / "settings.db").c_str(), 0644); }},
        {"a read-only data folder", "cannot write: the folder", true, [](const fs::path& dir) { chmod(dir.c_str(), 0555); },
         [](const fs::path& dir) { chmod(dir.c_str(), 0755); }},
    };
    for (const Unwritable& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir / "settings.db";
        {
            auto store = SettingsStore::open(file);
            store->set_int("TotalCash", 10000);
            store->set_int("UnlockLevel", 5);
        }
        if (c.needs_permissions) hand_to_unprivileged(dir.path());

        const ChildRun run = in_child([&](std::string& out) {
            if (c.needs_permissions && !become_unprivileged()) return child_cannot_drop;
            c.block(dir.path());
            auto store = SettingsStore::open(file);
            store->set_retry_interval(std::chrono::milliseconds(0));
            const auto& report = store->open_report();
            const std::string notice = store->take_write_notice();
            out += " moved_aside=" + flag(report.moved_aside) + " in_memory=" + flag(report.in_memory) +
                   " read_only=" + flag(report.read_only) +
                   " cash=" + std::to_string(store->get_int("TotalCash")) +
                   " unlock=" + std::to_string(store->get_int("UnlockLevel")) +
                   " failure_shown=" + flag(!store->write_failure().empty()) +
                   " notice_once=" + flag(!notice.empty() && store->take_write_notice().empty()) +
                   " reason=[" + report.reason + "]";
            store->set_int("TotalCash", 15000);
            out += " cash_held=" + flag(store->get_int("TotalCash") == 15000) +
                   " saved_while_blocked=" + flag(store->retry_saving());
            c.lift(dir.path());
            store->set_int("CurrentLevel", 3);  // a later write retries on its own
            out += " saved_after=" + flag(store->write_failure().empty()) + " ";
            return 0;
        });
        chmod(dir.path().c_str(), 0755);
        chmod(file.c_str(), 0644);
        if (run.status == child_cannot_drop) {
            GTEST_SKIP() << "running as root, which ignores file permissions, and the test cannot "
                            "drop to an unprivileged user; the file-size case covers unwritable stores";
        }
        ASSERT_EQ(run.status, 0) << run.out;
        for (const char* expected : {" moved_aside=0 ", " in_memory=0 ", " read_only=1 ", " cash=10000 ",
                                     " unlock=5 ", " failure_shown=1 ", " notice_once=1 ", " cash_held=1 ",
                                     " saved_while_blocked=0 ", " saved_after=1 "}) {
            EXPECT_NE(run.out.find(expected), std::string::npos) << expected << " in" << run.out;
        }
        // The reason names what happened, not a step that never failed or SQLite's "not an error".
        EXPECT_NE(run.out.find(std::string(" reason=[") + c.reason_says), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("not an error"), std::string::npos) << run.out;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos) << entry.path();
        }
        auto reopened = SettingsStore::open(file);
        EXPECT_FALSE(reopened->open_report().read_only) << reopened->open_report().reason;
        EXPECT_EQ(reopened->get_int("TotalCash"), 15000);
        EXPECT_EQ(reopened->get_int("UnlockLevel"), 5);
        EXPECT_EQ(reopened->get_int("CurrentLevel"), 3);
    }
}

}  // namespace
