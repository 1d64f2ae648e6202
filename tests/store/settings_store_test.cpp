// Reads, writes, types and persistence of the settings store.
#include "engine/store/keys.h"
#include "engine/store/settings_store.h"

#include "tests/store/temp_dir.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace {

using engine::SettingsStore;
using Value = SettingsStore::Value;
using store_test::TempDir;

// Equal including the float's bit pattern (NaN payloads, -0).
bool same(const Value& a, const Value& b) {
    // Besides telling int 0 from float 0, this guards the std::get<float>(b) below, which would
    // throw if b held another type.
    if (a.index() != b.index()) return false;
    if (const auto* f = std::get_if<float>(&a)) {
        // Plain == would call a NaN different from itself and -0.0f equal to 0.0f; comparing the
        // bits avoids both.
        return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
    }
    return a == b;
}

// A string is described by its length alone, since one case holds 100000 bytes and would flood a
// failure message. Floats show their bits as a decimal number, so two NaNs with different payloads
// can be told apart.
std::string describe(const Value& v) {
    if (const auto* i = std::get_if<int32_t>(&v)) return "int " + std::to_string(*i);
    if (const auto* f = std::get_if<float>(&v)) {
        return "float bits " + std::to_string(std::bit_cast<uint32_t>(*f));
    }
    return "string of " + std::to_string(std::get<std::string>(v).size()) + " bytes";
}

// The alternative held by value decides which setter write_all calls and which typed read
// expect_all wants to succeed.
struct Case {
    const char* key;
    Value value;
};

// Keys must stay distinct, because the reopen test compares the number of stored entries with the
// number of cases. The key "respawn" in lower case must stay out too, as that test checks it is
// absent.
std::vector<Case> round_trip_cases() {
    using limits = std::numeric_limits<float>;
    return {
        {"CurrentLevel", int32_t{12}},
        {"Zero", int32_t{0}},
        {"TotalCash", std::numeric_limits<int32_t>::max()},
        {"IntMin", std::numeric_limits<int32_t>::min()},
        {"MinusOne", int32_t{-1}},
        {"Volume", 0.3f},
        {"NegZero", -0.0f},
        {"Nan", std::bit_cast<float>(uint32_t{0x7fc12345})},  // a NaN with a payload
        {"Inf", -limits::infinity()},
        {"Denormal", limits::denorm_min()},
        {"FloatMax", limits::max()},
        {"Reward", std::string("Respawn")},
        {"Empty", std::string()},
        {"Unicode", std::string("Zürich \xe2\x9c\x93 \xe8\xbb\x8a")},
        {"EmbeddedNul", std::string("a\0b", 3)},
        {"Long", std::string(100000, 'x')},
        {"", int32_t{5}},  // the empty key is a key like any other
        {"ReSpawn", int32_t{1}},
        {"Respawn", std::string("flag and reward name differ only in case")},
        {"AnimationIdle Spectator (3)", int32_t{1}},
        {"key'); DROP TABLE prefs; --", std::string("'); DELETE FROM prefs; --")},
    };
}

// Works on a store just written or one just reopened, and only reads. The ASSERT inside leaves
// this helper alone: the remaining cases are skipped, but the calling test goes on.
void expect_all(const SettingsStore& store, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("key '") + c.key + "'");
        auto got = store.get(c.key);
        ASSERT_TRUE(got.has_value());
        EXPECT_TRUE(same(*got, c.value)) << describe(*got) << " vs " << describe(c.value);
        // Each typed read sees its own type only.
        EXPECT_EQ(store.get_int(c.key, -77), std::holds_alternative<int32_t>(c.value)
                                                 ? std::get<int32_t>(c.value) : -77);
        // A float case is left out here because same() has already compared its bits; EXPECT_EQ
        // would fail on the NaN case even when the value came back intact.
        if (!std::holds_alternative<float>(c.value)) {
            EXPECT_EQ(store.get_float(c.key, 2.5f), 2.5f);
        }
        if (!std::holds_alternative<std::string>(c.value)) {
            EXPECT_EQ(store.get_string(c.key, "def"), "def");
        } else {
            EXPECT_EQ(store.get_string(c.key, "def"), std::get<std::string>(c.value));
        }
    }
}

// A variant holds one alternative at a time, so just one of the three setters runs for a case.
void write_all(SettingsStore& store, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        if (const auto* i = std::get_if<int32_t>(&c.value)) store.set_int(c.key, *i);
        if (const auto* f = std::get_if<float>(&c.value)) store.set_float(c.key, *f);
        if (const auto* s = std::get_if<std::string>(&c.value)) store.set_string(c.key, *s);
    }
}

// The last checks come after the reads on purpose: asking for a key with a default must not create
// it, so the store still has no entries.
TEST(SettingsStore, MissingKeysGiveTheCallersDefault) {
    auto store = SettingsStore::open_in_memory();
    EXPECT_EQ(store->get_int("CurrentLevel"), 0);
    EXPECT_EQ(store->get_int("CurrentLevel", 4), 4);
    EXPECT_EQ(store->get_float("Volume", 1.0f), 1.0f);
    EXPECT_EQ(store->get_float("Volume"), 0.0f);
    EXPECT_EQ(store->get_string("Reward"), "");
    EXPECT_EQ(store->get_string("Reward", "none"), "none");
    EXPECT_FALSE(store->has("CurrentLevel"));
    EXPECT_FALSE(store->get("CurrentLevel").has_value());
    EXPECT_TRUE(store->entries().empty());
    EXPECT_TRUE(store->path().empty());
}

TEST(SettingsStore, ValuesKeepTypeAndBitsInMemoryAndAcrossReopen) {
    TempDir dir;
    const auto file = dir / "settings.db";
    const auto cases = round_trip_cases();
    {
        auto store = SettingsStore::open(file);
        // Without this stop, a store that had fallen back to memory would pass the first
        // expect_all and hide that the file was not used.
        ASSERT_FALSE(store->open_report().in_memory) << store->open_report().reason;
        EXPECT_EQ(store->path(), file);
        write_all(*store, cases);
        expect_all(*store, cases);
        // The cases wrote "ReSpawn" and "Respawn"; a lookup that ignored case would find one of
        // them here.
        EXPECT_FALSE(store->has("respawn"));
    }
    auto reopened = SettingsStore::open(file);
    EXPECT_FALSE(reopened->open_report().moved_aside);
    expect_all(*reopened, cases);
    // Equal counts show that no two keys were merged and that nothing extra was stored.
    EXPECT_EQ(reopened->entries().size(), cases.size());
}

// One key goes from int to string to float. The last change is made just before the store closes,
// so the second store shows whether the file has the new type as well as the new value.
TEST(SettingsStore, AWriteOfAnotherTypeReplacesValueAndType) {
    TempDir dir;
    const auto file = dir / "settings.db";
    {
        auto store = SettingsStore::open(file);
        store->set_int("Mode", 2);
        store->set_string("Mode", "carrier");
        EXPECT_EQ(store->get_int("Mode", -1), -1);
        EXPECT_EQ(store->get_string("Mode"), "carrier");
        store->set_float("Mode", 0.5f);
    }
    auto store = SettingsStore::open(file);
    EXPECT_EQ(store->get_string("Mode", "gone"), "gone");
    EXPECT_EQ(store->get_float("Mode"), 0.5f);
    // One entry, not one per type the key has had.
    ASSERT_EQ(store->entries().size(), 1u);
}

TEST(SettingsStore, EntriesEraseAndResetPersist) {
    TempDir dir;
    const auto file = dir / "settings.db";
    {
        auto store = SettingsStore::open(file);
        store->set_int("Respawn", 1);
        store->set_int("ReSpawn", 2);
        store->set_string("Animation", "idle");
        store->set_float("Volume", 0.25f);
        // The result tells whether the key was there: the first erase finds it, the second and the
        // one for an unknown key do not.
        EXPECT_TRUE(store->erase("Animation"));
        EXPECT_FALSE(store->erase("Animation"));
        EXPECT_FALSE(store->erase("NeverWritten"));
    }
    {
        auto store = SettingsStore::open(file);
        auto entries = store->entries();
        // Four keys were written and one erased. "ReSpawn" and "Respawn" first differ at their
        // third byte, where 'S' (0x53) is below 's' (0x73).
        ASSERT_EQ(entries.size(), 3u);
        // Byte order: upper case sorts before lower case.
        EXPECT_EQ(entries[0].first, "ReSpawn");
        EXPECT_EQ(entries[1].first, "Respawn");
        EXPECT_EQ(entries[2].first, "Volume");
        EXPECT_TRUE(same(entries[2].second, 0.25f));
        store->reset();
        EXPECT_TRUE(store->entries().empty());
        store->set_int("CurrentLevel", 3);  // the store is still usable after a reset
    }
    auto store = SettingsStore::open(file);
    // The single entry proves two things at once: the reset reached the file, and the write made
    // after it was not swept away.
    ASSERT_EQ(store->entries().size(), 1u);
    EXPECT_EQ(store->get_int("CurrentLevel"), 3);
}

// With no separator, different pairs can give the same key: "Tries" with 10 and "Tries1" with 0
// both become "Tries10". Prefixes that end in a digit therefore need care.
TEST(CompositeKey, PrefixThenDecimalWithoutPaddingOrSeparator) {
    struct {
        const char* prefix;
        int n;
        const char* key;
    } cases[] = {
        {"PurchasedCar", 0, "PurchasedCar0"},
        {"PurchasedCar", 3, "PurchasedCar3"},
        {"Tries", 1, "Tries1"},
        {"Tries", 10, "Tries10"},
        {"", 7, "7"},
        {"Big", std::numeric_limits<int>::max(), "Big2147483647"},
        {"Neg", std::numeric_limits<int>::min(), "Neg-2147483648"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::composite_key(c.prefix, c.n), c.key);
}

// Holds the write lock on the store's file from a second connection, as another process would.
class ForeignWriter {
public:
    // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
    // write. A constructor returns no result, so a test must assert locked() before relying on the
    // lock.
    explicit ForeignWriter(const std::filesystem::path& file) {
        sqlite3_open(file.c_str(), &db_);
        sqlite3_busy_timeout(db_, 5000);  // the store's checkpoint may hold the log briefly
        locked_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    bool locked() const { return locked_; }
    ~ForeignWriter() { release(); }
    // May be called twice: db_ is null after the first call, so the destructor does nothing after
    // an explicit release.
    void release() {
        if (!db_) return;
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
    // Says whether the lock was obtained at construction; release() does not clear it.
    bool locked_ = false;
};

TEST(SettingsStore, AFailedWriteKeepsTheValueLogsOnceAndIsSavedLater) {
    TempDir dir;
    const auto file = dir / "settings.db";
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
    auto previous = spdlog::default_logger();
    // Installed before the store opens, so that its messages land in the ring buffer, and swapped
    // back only after the store is closed.
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink));
    {
        auto store = SettingsStore::open(file);
        ForeignWriter writer(file);
        ASSERT_TRUE(writer.locked());
        store->set_int("TotalCash", 5000);
        store->set_string("Reward", "Respawn");
        // Reads give the new values although the file is locked and cannot have taken them.
        EXPECT_EQ(store->get_int("TotalCash"), 5000);
        EXPECT_EQ(store->get_string("Reward"), "Respawn");
        // The worker commits in the background: wait until it has tried (and met the lock).
        EXPECT_FALSE(store->flush());
        EXPECT_FALSE(store->write_failure().empty());
        EXPECT_FALSE(store->take_write_notice().empty());
        EXPECT_TRUE(store->take_write_notice().empty()) << "the player is told once";
        writer.release();
        store->set_int("CurrentLevel", 1);  // succeeds, and takes the two unsaved ones along
        // No flush comes between, so the failure has to be cleared by the time set_int returns.
        EXPECT_TRUE(store->write_failure().empty());

        ForeignWriter again(file);  // a new spell of failures is noticed anew
        ASSERT_TRUE(again.locked());
        // The amount differs from the earlier 5000, so the final read shows which of the two
        // writes the file ended up with.
        store->set_int("TotalCash", 5500);
        EXPECT_FALSE(store->flush());
        EXPECT_FALSE(store->take_write_notice().empty());
        again.release();
        EXPECT_TRUE(store->retry_saving());
    }
    spdlog::set_default_logger(previous);

    int failures_logged = 0;
    for (const auto& line : sink->last_formatted()) {
        if (line.find("cannot save") != std::string::npos) ++failures_logged;
    }
    // The log is stricter than the player's notice: two spells of failure gave two notices, but
    // only one line may be logged.
    EXPECT_EQ(failures_logged, 1);

    auto store = SettingsStore::open(file);
    EXPECT_EQ(store->get_int("TotalCash"), 5500);
    EXPECT_EQ(store->get_string("Reward"), "Respawn");
    EXPECT_EQ(store->get_int("CurrentLevel"), 1);
}

// The worker folds the log into the main file while the store stays open, so a copy of the
// main file alone already holds the writes.
TEST(SettingsStore, CheckpointWorkerFoldsWritesIntoTheFileWhileOpen) {
    TempDir dir;
    const auto file = dir / "settings.db";
    const auto copy = dir / "copy.db";
    auto store = SettingsStore::open(file);
    for (int i = 0; i < 200; ++i) store->set_int(engine::composite_key("Tries", i), i);

    int found = -1;
    // Polls because the folding happens at a time the test cannot know: up to 50 tries, 100 ms
    // apart, ending as soon as all 200 rows are seen.
    for (int attempt = 0; attempt < 50 && found != 200; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Only the main file is copied, without its log, so rows still waiting in the log are not
        // counted.
        std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
        sqlite3* db = nullptr;
        sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt* stmt = nullptr;
        // Cleared on each try, so a copy that cannot be queried, for instance one taken in the
        // middle of a checkpoint, counts as not found and leads to another try.
        found = -1;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            found = sqlite3_column_int(stmt, 0);
        }
        // The statement goes first, since sqlite3_close refuses while one is open; finalizing a
        // null statement does nothing.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    EXPECT_EQ(found, 200);
}

// Writes without a pause never leave the background checkpoint a moment when the whole log has
// been copied, so only the writer itself can fold the log back: it must not grow with play time.
TEST(SettingsStore, TheLogStaysBoundedUnderWritesWithoutPause) {
    TempDir dir;
    const auto file = dir / "settings.db";
    const std::filesystem::path log = file.string() + "-wal";
    auto store = SettingsStore::open(file);
    std::uintmax_t largest = 0;
    std::string last;
    // The 20000 writes go to just 50 keys with 100-byte values, so the stored data stays small and
    // growth can only come from the log.
    for (int i = 0; i < 20000; ++i) {
        last = std::string(100, static_cast<char>('a' + i % 26));
        store->set_string(engine::composite_key("Tries", i % 50), last);
        // Sampled every 250 writes, starting with the first. file_size throws if the log is
        // missing, so the log must exist once the first write has returned.
        if (i % 250 == 0) largest = std::max(largest, std::filesystem::file_size(log));
    }
    // The bound in pages, with room for the writes made while the background checkpoint held
    // the log (the writer then folds it on a later write).
    const std::uintmax_t bound = 2 * SettingsStore::wal_page_limit * (4096 + 24);
    // In the log a page takes 4096 bytes plus a 24-byte frame header, 4120 in all, and the bound
    // allows twice the page limit.
    EXPECT_LE(largest, bound);
    // Guards against passing on a log that stayed empty throughout.
    EXPECT_GT(largest, 0u);
    store.reset();
    // The final i is 19999, and 19999 % 50 is 49, so "Tries49" must hold the last string written.
    EXPECT_EQ(SettingsStore::open(file)->get_string("Tries49"), last);
}

}  // namespace
