// The settings store: an in-memory map mirrored into a SQLite file, one transaction per write.
#include "engine/store/settings_store.h"

#include "engine/store/checkpoint_worker.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <system_error>
#include <utility>

namespace engine {
namespace fs = std::filesystem;

namespace {

// Bumped when the table's layout changes; a file with another number is not ours to read.
constexpr int schema_version = 1;

// The type column, so that a key keeps the type it was written with.
enum StoredType : int { stored_int = 0, stored_float = 1, stored_string = 2 };

constexpr const char* create_sql =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)";
constexpr const char* upsert_sql =
    "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* delete_sql = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* delete_all_sql = "DELETE FROM prefs";
constexpr const char* load_sql = "SELECT key, type, value FROM prefs";

// A frame can afford a short wait for another process's lock; a long one is worse than a
// failed (and retried) write.
constexpr int busy_timeout_ms = 250;

// A bound string must never be a null pointer: SQLite would store NULL, not "".
const char* text_of(std::string_view s) { return s.data() ? s.data() : ""; }

std::string error_of(sqlite3* db, int rc) {
    return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

// Runs a statement that returns at most one interesting row; `first` gets its first column.
int query(sqlite3* db, const char* sql, std::string* first = nullptr) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW && first) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        *first = text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 0))) : "";
    }
    while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Every schema object of the file, as "type name" strings.
int schema_objects(sqlite3* db, std::vector<std::string>& out) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_schema", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        out.push_back(std::string(type ? type : "") + " " + (name ? name : ""));
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string utc_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// True for anything at the path, a dangling link included.
bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Renames the file and its SQLite side files to "<name>.corrupt-<UTC time>", keeping the
// bytes for whoever wants to look at them. Returns the new name of the file, or empty.
fs::path move_aside(const fs::path& file, std::string& error) {
    const std::string base = file.string();
    const std::string stamp = utc_stamp();
    std::string suffix = ".corrupt-" + stamp;
    for (int n = 2; present(base + suffix); ++n) suffix = ".corrupt-" + stamp + "-" + std::to_string(n);

    std::error_code ec;
    fs::path moved;
    if (present(file)) {
        fs::rename(file, base + suffix, ec);
        if (ec) {
            error = ec.message();
            return {};
        }
        moved = base + suffix;
    }
    // A stale log or journal left beside a fresh file would be replayed into it.
    for (const char* side : {"-wal", "-shm", "-journal"}) {
        if (!present(base + side)) continue;
        fs::rename(base + side, base + side + suffix, ec);
        if (ec) {
            fs::remove(base + side, ec);
            if (ec) spdlog::warn("settings store {}: cannot move {} aside ({})", base, side, ec.message());
        } else if (moved.empty()) {
            moved = base + side + suffix;
        }
    }
    if (moved.empty()) error = "nothing to move";
    return moved;
}

}  // namespace

// Short bucket chains: a miss (a key read before it was ever written, common in the game) then
// stops after a node or two.
SettingsStore::SettingsStore() { values_.max_load_factor(0.5f); }

std::unique_ptr<SettingsStore> SettingsStore::open_in_memory() {
    std::unique_ptr<SettingsStore> store(new SettingsStore());
    store->report_.in_memory = true;
    return store;
}

std::unique_ptr<SettingsStore> SettingsStore::open(const fs::path& requested) {
    // Always absolute, so that no name (":memory:", "file:...") is read as anything but a file.
    std::error_code absolute_error;
    fs::path file = fs::absolute(requested, absolute_error);
    if (absolute_error) file = requested;
    std::unique_ptr<SettingsStore> store(new SettingsStore());
    OpenReport& report = store->report_;
    if (file.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);  // a failure shows up in attach()
    }

    Attempt first = store->attach(file);
    if (first.outcome == Outcome::ok) return store;

    std::string reason = first.reason;
    if (first.outcome == Outcome::unusable) {
        std::string move_error;
        fs::path moved = move_aside(file, move_error);
        if (!moved.empty()) {
            report.moved_aside = true;
            report.moved_to = moved;
            report.reason = reason;
            Attempt fresh = store->attach(file);
            if (fresh.outcome == Outcome::ok) {
                spdlog::error("settings store {}: {}; moved it aside to {} and started an empty "
                              "store",
                              file.string(), reason, moved.string());
                return store;
            }
            reason += "; no fresh store could be created (" + fresh.reason + ")";
        } else {
            reason += "; it could not be moved aside (" + move_error + ")";
        }
    }
    report.in_memory = true;
    report.reason = reason;
    spdlog::error("settings store {}: {}; settings are kept in memory and lost when the game ends",
                  file.string(), reason);
    return store;
}

SettingsStore::Attempt SettingsStore::attach(const fs::path& file) {
    const bool existed = present(file);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);

    auto release = [&] {
        sqlite3_finalize(upsert_);
        sqlite3_finalize(delete_);
        sqlite3_finalize(delete_all_);
        upsert_ = delete_ = delete_all_ = nullptr;
        if (db) {
            // A file we turn down is moved aside as it is: closing must not fold its log into
            // it or delete the log.
            int keep = 1;
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
        }
        sqlite3_close(db);
        db = nullptr;
        values_.clear();
    };
    // The file is readable but not a store of ours.
    auto reject = [&](std::string reason) -> Attempt {
        release();
        return {Outcome::unusable, std::move(reason)};
    };
    // SQLite said no; `rc` holds its answer.
    auto fail = [&](std::string what) -> Attempt {
        const int code = rc & 0xff;
        std::string message = what + ": " + error_of(db, rc);
        release();
        // Being locked by another process or short of memory says nothing about the file, and
        // a file that was never there cannot be moved aside.
        const bool transient = code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_NOMEM;
        const bool never_there = code == SQLITE_CANTOPEN && !existed && !present(file);
        return {transient || never_there ? Outcome::unavailable : Outcome::unusable,
                std::move(message)};
    };

    if (rc != SQLITE_OK) return fail("cannot open");

    // The file is outside input: let its schema run nothing clever, and check cells as read.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_busy_timeout(db, busy_timeout_ms);
    if ((rc = query(db, "PRAGMA cell_size_check = ON")) != SQLITE_OK) return fail("cannot read");

    std::string verdict;
    if ((rc = query(db, "PRAGMA integrity_check", &verdict)) != SQLITE_OK) return fail("cannot read");
    if (verdict != "ok") return reject("integrity check failed: " + verdict);

    std::string version_text;
    if ((rc = query(db, "PRAGMA user_version", &version_text)) != SQLITE_OK) return fail("cannot read");
    std::vector<std::string> objects;
    if ((rc = schema_objects(db, objects)) != SQLITE_OK) return fail("cannot read");
    const int version = std::atoi(version_text.c_str());

    // Checked before anything is written, so a file that is not ours is moved aside untouched.
    const bool fresh = version == 0 && objects.empty();
    if (!fresh) {
        std::sort(objects.begin(), objects.end());
        const std::vector<std::string> ours = {"index sqlite_autoindex_prefs_1", "table prefs"};
        if (version != schema_version || objects != ours) {
            return reject("not a settings store of this game (schema version " +
                          std::to_string(version) + ", " + std::to_string(objects.size()) +
                          " schema objects)");
        }
    }

    if (fresh) {
        // One transaction, so a kill during creation leaves either nothing or the whole table.
        const std::string create = std::string("BEGIN IMMEDIATE; ") + create_sql +
                                   "; PRAGMA user_version = " + std::to_string(schema_version) +
                                   "; COMMIT";
        rc = sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return fail("cannot create the table");
        }
    }

    if ((rc = sqlite3_prepare_v3(db, upsert_sql, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr)) ||
        (rc = sqlite3_prepare_v3(db, delete_sql, -1, SQLITE_PREPARE_PERSISTENT, &delete_, nullptr)) ||
        (rc = sqlite3_prepare_v3(db, delete_all_sql, -1, SQLITE_PREPARE_PERSISTENT, &delete_all_,
                                 nullptr))) {
        return fail("unexpected table layout");
    }

    sqlite3_stmt* load = nullptr;
    if ((rc = sqlite3_prepare_v2(db, load_sql, -1, &load, nullptr)) != SQLITE_OK) {
        return fail("unexpected table layout");
    }
    int skipped = 0;
    while ((rc = sqlite3_step(load)) == SQLITE_ROW) {
        if (sqlite3_column_type(load, 0) != SQLITE_TEXT) {
            ++skipped;
            continue;
        }
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(load, 0)),
                        static_cast<size_t>(sqlite3_column_bytes(load, 0)));
        const int type = sqlite3_column_int(load, 1);
        const int column = sqlite3_column_type(load, 2);
        const sqlite3_int64 number = sqlite3_column_int64(load, 2);
        if (type == stored_int && column == SQLITE_INTEGER &&
            number >= std::numeric_limits<int32_t>::min() &&
            number <= std::numeric_limits<int32_t>::max()) {
            values_.insert_or_assign(std::move(key), static_cast<int32_t>(number));
        } else if (type == stored_float && column == SQLITE_INTEGER && number >= 0 &&
                   number <= std::numeric_limits<uint32_t>::max()) {
            values_.insert_or_assign(std::move(key),
                                     std::bit_cast<float>(static_cast<uint32_t>(number)));
        } else if (type == stored_string && (column == SQLITE_TEXT || column == SQLITE_BLOB)) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(load, 2));
            values_.insert_or_assign(std::move(key),
                                     std::string(bytes ? bytes : "",
                                                 static_cast<size_t>(sqlite3_column_bytes(load, 2))));
        } else {
            ++skipped;
        }
    }
    sqlite3_finalize(load);
    if (rc != SQLITE_DONE) return fail("cannot read the settings");
    if (skipped > 0) {
        spdlog::warn("settings store {}: skipped {} entries of unknown type; readers get their "
                     "defaults for them",
                     file.string(), skipped);
    }

    // Only now that the file is known to be ours does it change: a write-ahead log, commits that
    // reach the OS before returning (enough to survive a killed process), and no checkpoint
    // inside a write.
    std::string mode;
    if ((rc = query(db, "PRAGMA journal_mode = WAL", &mode)) != SQLITE_OK) return fail("cannot set up");
    if (mode != "wal") {
        spdlog::warn("settings store {}: no write-ahead log on this file system (journal mode {})",
                     file.string(), mode);
    }
    if ((rc = query(db, "PRAGMA synchronous = NORMAL")) != SQLITE_OK) return fail("cannot set up");
    if ((rc = query(db, "PRAGMA wal_autocheckpoint = 0")) != SQLITE_OK) return fail("cannot set up");
    // Once checkpointed, a log grown by a burst of writes is cut back rather than kept at size.
    if ((rc = query(db, "PRAGMA journal_size_limit = 1048576")) != SQLITE_OK) return fail("cannot set up");

    // The first commit into a new log creates and syncs it (about 2 ms here): pay that now,
    // at start-up, rather than in the first frame that writes a setting.
    const std::string warm_up = "PRAGMA user_version = " + std::to_string(schema_version);
    if ((rc = query(db, warm_up.c_str())) != SQLITE_OK) return fail("cannot write");

    db_ = db;
    path_ = file;
    checkpointer_ = std::make_unique<CheckpointWorker>(file);
    return {Outcome::ok, {}};
}

SettingsStore::~SettingsStore() { close_database(); }

void SettingsStore::close_database() {
    if (checkpointer_) checkpointer_->stop();
    checkpointer_.reset();
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    sqlite3_finalize(delete_all_);
    upsert_ = delete_ = delete_all_ = nullptr;
    // The last connection to close folds the log into the file and removes it.
    sqlite3_close(db_);
    db_ = nullptr;
}

const SettingsStore::Value* SettingsStore::find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

int32_t SettingsStore::get_int(std::string_view key, int32_t def) const {
    const Value* v = find(key);
    const int32_t* i = v ? std::get_if<int32_t>(v) : nullptr;
    return i ? *i : def;
}

float SettingsStore::get_float(std::string_view key, float def) const {
    const Value* v = find(key);
    const float* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : def;
}

std::string SettingsStore::get_string(std::string_view key, std::string_view def) const {
    const Value* v = find(key);
    const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : std::string(def);
}

bool SettingsStore::has(std::string_view key) const { return find(key) != nullptr; }

std::optional<SettingsStore::Value> SettingsStore::get(std::string_view key) const {
    const Value* v = find(key);
    return v ? std::optional<Value>(*v) : std::nullopt;
}

std::vector<std::pair<std::string, SettingsStore::Value>> SettingsStore::entries() const {
    std::vector<std::pair<std::string, Value>> out(values_.begin(), values_.end());
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

void SettingsStore::set_int(std::string_view key, int32_t value) { set(key, value); }
void SettingsStore::set_float(std::string_view key, float value) { set(key, value); }
void SettingsStore::set_string(std::string_view key, std::string_view value) {
    set(key, std::string(value));
}

void SettingsStore::set(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
    } else {
        it->second = std::move(value);
    }
    if (!db_) return;
    if (!persist(key)) {
        unsaved_.emplace(key);
        return;
    }
    checkpointer_->note_write();
    if (!unsaved_.empty()) flush_unsaved();
}

bool SettingsStore::erase(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return false;
    values_.erase(it);
    if (db_) {
        if (persist(key)) {
            checkpointer_->note_write();
        } else {
            unsaved_.emplace(key);
        }
    }
    return true;
}

void SettingsStore::reset() {
    if (!db_) {
        values_.clear();
        return;
    }
    const int rc = sqlite3_step(delete_all_);
    sqlite3_reset(delete_all_);
    if (rc == SQLITE_DONE) {
        unsaved_.clear();
        checkpointer_->note_write();
    } else {
        // Retried key by key: each is absent from the map, so a later flush deletes it.
        note_failure(rc, "erase all settings", "");
        for (const auto& [key, value] : values_) unsaved_.insert(key);
    }
    values_.clear();
}

bool SettingsStore::persist(std::string_view key) {
    sqlite3_stmt* stmt = nullptr;
    auto it = values_.find(key);
    if (it == values_.end()) {
        stmt = delete_;
        sqlite3_bind_text(stmt, 1, text_of(key), static_cast<int>(key.size()), SQLITE_STATIC);
    } else {
        stmt = upsert_;
        const std::string& k = it->first;
        sqlite3_bind_text(stmt, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
        const Value& value = it->second;
        if (const auto* i = std::get_if<int32_t>(&value)) {
            sqlite3_bind_int(stmt, 2, stored_int);
            sqlite3_bind_int(stmt, 3, *i);
        } else if (const auto* f = std::get_if<float>(&value)) {
            // The bit pattern, not a REAL: SQLite turns NaN into NULL, and -0 must stay -0.
            sqlite3_bind_int(stmt, 2, stored_float);
            sqlite3_bind_int64(stmt, 3, std::bit_cast<uint32_t>(*f));
        } else {
            const std::string& s = std::get<std::string>(value);
            sqlite3_bind_int(stmt, 2, stored_string);
            sqlite3_bind_text(stmt, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
        }
    }
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);  // the bound text is not ours to keep
    if (rc == SQLITE_DONE) return true;
    note_failure(rc, it == values_.end() ? "erase" : "save", key);
    return false;
}

void SettingsStore::flush_unsaved() {
    for (auto it = unsaved_.begin(); it != unsaved_.end();) {
        if (!persist(*it)) return;  // still failing: keep the rest for the next write
        it = unsaved_.erase(it);
    }
    checkpointer_->note_write();
    spdlog::info("settings store {}: earlier unsaved settings are now saved", path_.string());
}

void SettingsStore::note_failure(int code, std::string_view what, std::string_view key) {
    if (!logged_failures_.insert(code & 0xff).second) return;
    spdlog::error("settings store {}: cannot {} '{}' ({}); the value holds for this run and "
                  "saving is retried with the next write (further failures of this kind are not "
                  "logged)",
                  path_.string(), what, key, sqlite3_errstr(code));
}

}  // namespace engine
