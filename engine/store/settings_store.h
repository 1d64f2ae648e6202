// The game's one persistent key-value map: progress, coins, cars, options and run flags.
#pragma once

#include <chrono>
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
class PendingLog;
struct PendingRecord;

// What happened when the store was opened; the game logs it and tools print it.
struct OpenReport {
    bool moved_aside = false;            // the old file could not be used and was renamed
    std::filesystem::path moved_to;      // its new name ("<file>.corrupt-<UTC time>")
    bool in_memory = false;              // nothing will survive this run
    bool read_only = false;              // the file was read but cannot be written for now
    std::string reason;                  // why the file was moved aside, read only or memory is used
};

// Keys are case-sensitive strings; each key holds one int32, float or string. Reads come from
// an in-memory copy. A write is copied into the pending log beside the file (a mapped file, see
// PendingLog) before it returns, so a killed process loses no write that had returned, and it
// costs no system call, so a busy disk never stalls the frame that writes; the store's worker
// thread commits the log's records into SQLite (WAL, synchronous NORMAL) and folds the
// write-ahead log. A write of the value a key already holds changes nothing and costs nothing.
// Where the pending log cannot be had, or while saving fails, each write is committed on the
// caller's thread before it returns, as it always was.
//
// Threading: main thread only, reads included. The store's worker uses a separate connection
// and touches none of the state below.
class SettingsStore {
public:
    using Value = std::variant<int32_t, float, std::string>;

    // Opens or creates the store file. Never throws: a file that cannot be opened, is not a
    // database or fails its integrity check is moved aside and a fresh store takes its place;
    // if no file can be created there, the store lives in memory. A healthy file that cannot be
    // written (disk full, file-size limit, read-only file or folder) is read, so all progress
    // shows, and saving is retried later. See open_report() and write_failure().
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
    // per kind of failure and is retried with the next write (a store that could not be
    // written at open is tried again at most once per retry interval).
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

    // Why settings are not reaching the file now; empty while saving works, and for a store
    // opened in memory on purpose.
    const std::string& write_failure() const { return write_failure_; }
    // The text to show the player, once: the first call after saving started to fail returns
    // it, later calls return "" until saving has worked again and then fails anew.
    std::string take_write_notice();
    // Tries at once to save every write that has not reached the file (reopening a store that
    // could not be written at open), waiting for the worker. True when nothing is left unsaved.
    bool retry_saving();
    // Waits (up to `limit`) until the writes made so far are in the file or have failed to get
    // there; then write_failure() tells which. True when nothing is left unsaved.
    bool flush(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
    // How often writes try again to reopen a store that could not be written (2 s by default).
    void set_retry_interval(std::chrono::milliseconds interval) { retry_interval_ = interval; }

    // The write-ahead log is folded in as soon as it holds this many pages, so that writes
    // without pause cannot grow it without bound.
    static constexpr int wal_page_limit = 1000;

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

    enum class Outcome {
        ok,
        unusable,     // not a store of ours, or damaged: move it aside
        unwritable,   // ours and read, but it cannot be written for now
        unavailable,  // locked, short of memory, or nothing there: leave it alone
    };
    struct Attempt {
        Outcome outcome;
        std::string reason;
    };
    // Whether attach() replaces the values in memory with the file's, or keeps them (a retry:
    // what this run wrote is newer than the file).
    enum class Load { replace, keep };
    // Opens, checks and loads `file` into this store; on failure leaves it with no database.
    Attempt attach(const std::filesystem::path& file, Load load);
    // Reads and checks `file` without writing anything (nor creating side files where the
    // folder forbids it), loading its values. `unusable` only when the file is really damaged.
    Attempt inspect(const std::filesystem::path& file);
    void saving_failed(std::string reason);
    void saving_works();
    bool reattach();
    void after_write();         // a commit succeeded: flush what was unsaved, bound the log
    void after_failed_write();  // a write did not reach the file
    void fold_log_if_large();
    // Whether the next write can go through the pending log and the worker.
    bool saving_in_background() const;
    bool append(const PendingRecord& record);
    // When the worker failed to commit the log's records: takes them back as unsaved keys, so
    // that this thread handles the failure as for its own writes.
    void take_back_from_worker();
    // Replays the records a pending log at `log_file` holds into `db` (one transaction) and,
    // when `into` is given, into that map. SQLite's result code.
    int replay_pending(sqlite3* db, Map* into);
    bool has_unsaved() const { return !unsaved_.empty() || erase_all_unsaved_; }

    std::filesystem::path path_;
    OpenReport report_;
    Map values_;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* delete_all_ = nullptr;
    std::unique_ptr<PendingLog> log_;
    std::unique_ptr<CheckpointWorker> checkpointer_;

    // Keys whose last write did not reach the file; retried after the next successful write.
    std::unordered_set<std::string, KeyHash, std::equal_to<>> unsaved_;
    bool erase_all_unsaved_ = false;           // a reset() that has not reached the file
    std::unordered_set<int> logged_failures_;  // SQLite result codes already logged

    // A store that could not be written at open keeps its file here and retries attach().
    bool reopen_pending_ = false;
    std::chrono::milliseconds retry_interval_{2000};
    std::chrono::steady_clock::time_point last_reopen_{};
    std::string write_failure_;
    bool notice_due_ = false;
    int wal_pages_ = 0;  // pages in the log after the last commit (SQLite's WAL hook)
};

}  // namespace engine
