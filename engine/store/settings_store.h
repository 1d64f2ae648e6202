// The game's one persistent key-value map: progress, coins, cars, options and run flags.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class CheckpointWorker;

// What happened when the store was opened; the game logs it and tools print it.
struct OpenReport {
    bool moved_aside = false;            // the old file could not be used and was renamed
    std::filesystem::path moved_to;      // its new name ("<file>.corrupt-<UTC time>")
    bool in_memory = false;              // nothing will survive this run
    std::string reason;                  // why the file was moved aside or memory is used
};

// Keys are case-sensitive strings; each key holds one int32, float or string. Reads come from
// an in-memory copy; each write is committed to SQLite (its own transaction, WAL, synchronous
// NORMAL) before it returns, so a killed process loses no write that had returned.
//
// Threading: main thread only, reads included. The store's checkpoint worker uses a separate
// connection and touches none of the state below.
class SettingsStore {
public:
    using Value = std::variant<int32_t, float, std::string>;

    // Opens or creates the store file. Never throws: a file that cannot be opened, is not a
    // database or fails its integrity check is moved aside and a fresh store takes its place;
    // if no file can be created there, the store lives in memory. See open_report().
    static std::unique_ptr<SettingsStore> open(const std::filesystem::path& file);
    // A store that keeps nothing after it is destroyed (tests, scenarios).
    static std::unique_ptr<SettingsStore> open_in_memory();

    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // A missing key, or one stored with another type, gives `def`.
    int32_t get_int(std::string_view key, int32_t def = 0) const;
    float get_float(std::string_view key, float def = 0.0f) const;
    std::string get_string(std::string_view key, std::string_view def = "") const;

    // Visible at once and durable on return. A write of another type replaces value and type.
    // A failed commit (disk full, I/O error) keeps the new value for this run, is logged once
    // per kind of failure and is retried with the next write.
    void set_int(std::string_view key, int32_t value);
    void set_float(std::string_view key, float value);
    void set_string(std::string_view key, std::string_view value);

    bool has(std::string_view key) const;
    std::optional<Value> get(std::string_view key) const;
    std::vector<std::pair<std::string, Value>> entries() const;  // sorted by key
    bool erase(std::string_view key);                            // true if the key existed
    void reset();                                                // erases every key

    // The file the store persists to; empty for a store that lives in memory.
    const std::filesystem::path& path() const { return path_; }
    const OpenReport& open_report() const { return report_; }

private:
    // Heterogeneous lookup, so reads with a string_view key never allocate. Deliberately not
    // noexcept: libstdc++ then keeps each key's hash in its node, so a miss compares stored
    // hashes instead of rehashing every key it walks past (measured: 88 ns to well under 50).
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const {
            // FNV-1a: keys are short, and this beats the library's general-purpose hash on them.
            uint64_t h = 14695981039346656037ull;
            for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
            return static_cast<size_t>(h);
        }
    };
    using Map = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

    SettingsStore();

    const Value* find(std::string_view key) const;
    void set(std::string_view key, Value value);
    bool persist(std::string_view key);  // writes the key's current state (value or absence)
    void flush_unsaved();
    void note_failure(int code, std::string_view what, std::string_view key);
    void close_database();

    enum class Outcome { ok, unusable, unavailable };
    struct Attempt {
        Outcome outcome;
        std::string reason;
    };
    // Opens, checks and loads `file` into this store; on failure leaves it with no database.
    Attempt attach(const std::filesystem::path& file);

    std::filesystem::path path_;
    OpenReport report_;
    Map values_;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* delete_all_ = nullptr;
    std::unique_ptr<CheckpointWorker> checkpointer_;

    // Keys whose last write did not reach the file; retried after the next successful write.
    std::unordered_set<std::string, KeyHash, std::equal_to<>> unsaved_;
    std::unordered_set<int> logged_failures_;  // SQLite result codes already logged
};

}  // namespace engine
