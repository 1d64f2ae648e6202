// The settings store: an in-memory map mirrored into a SQLite file, one transaction per write.
#include "engine/store/settings_store.h"

#include "engine/store/aside_name.h"
#include "engine/store/checkpoint_worker.h"
#include "engine/store/pending_log.h"
#include "engine/store/prefs_table.h"
#include "engine/store/sqlite_text.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <system_error>
#include <utility>

#include <unistd.h>

namespace engine {
namespace fs = std::filesystem;

namespace {

// Bumped when the table's layout changes; a file with another number is not ours to read.
constexpr int schema_version = 1;

using prefs_table::stored_float;
using prefs_table::stored_int;
using prefs_table::stored_string;

constexpr const char* create_sql =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)";
using prefs_table::delete_all_sql;
using prefs_table::delete_sql;
using prefs_table::upsert_sql;
constexpr const char* load_sql = "SELECT key, type, value FROM prefs";

// A frame can afford a short wait for another process's lock; a long one is worse than a
// failed (and retried) write.
constexpr int busy_timeout_ms = 250;

// A bound string must never be a null pointer: SQLite would store NULL, not "".
const char* text_of(std::string_view s) { return s.data() ? s.data() : ""; }

std::string error_of(sqlite3* db, int rc) { return sqlite_failure_text(db, rc); }

// Whether a failed step failed at writing, whatever the step was for: reading a store that uses a
// write-ahead log makes SQLite write its side files first.
bool failed_writing(sqlite3* db, int rc) {
    const int extended = db && (sqlite3_errcode(db) & 0xff) == (rc & 0xff) ? sqlite3_extended_errcode(db) : rc;
    switch (extended) {
        case SQLITE_FULL:
        case SQLITE_IOERR_WRITE:
        case SQLITE_IOERR_FSYNC:
        case SQLITE_IOERR_TRUNCATE:
        case SQLITE_IOERR_SHMSIZE:
        case SQLITE_IOERR_SHMOPEN:
        case SQLITE_IOERR_DIR_FSYNC:
        case SQLITE_IOERR_DELETE: return true;
        default: return (extended & 0xff) == SQLITE_READONLY;
    }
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

// True for anything at the path, a dangling link included.
bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Renames the file and its SQLite side files to "<name>.corrupt-<UTC time>", keeping the
// bytes for whoever wants to look at them. Returns the new name of the file, or empty.
fs::path move_aside(const fs::path& file, std::string& error) {
    const std::string base = file.string();
    const std::string suffix = aside_name(file).string().substr(base.size());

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
    for (const char* side : {"-wal", "-shm", "-journal", "-pending"}) {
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

// The log of writes on their way into the file (see PendingLog).
fs::path pending_log_of(const fs::path& file) { return file.string() + "-pending"; }

// The same value, bit for bit: a float -0 is not 0, and a NaN is itself.
bool same_value(const SettingsStore::Value& a, const SettingsStore::Value& b) {
    if (a.index() != b.index()) return false;
    if (const auto* f = std::get_if<float>(&a)) return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
    return a == b;
}

// What a pending record does to a map of values.
template <class Map>
void apply_record(Map& values, const PendingRecord& r) {
    switch (r.op) {
        case PendingRecord::Op::set_int: values.insert_or_assign(std::string(r.key), r.number); break;
        case PendingRecord::Op::set_float:
            values.insert_or_assign(std::string(r.key), std::bit_cast<float>(r.number));
            break;
        case PendingRecord::Op::set_string: values.insert_or_assign(std::string(r.key), std::string(r.text)); break;
        case PendingRecord::Op::erase: {
            auto it = values.find(r.key);
            if (it != values.end()) values.erase(it);
            break;
        }
        case PendingRecord::Op::erase_all: values.clear(); break;
    }
}

// A connection's file read through: the values, or why they could not be had.
struct Reading {
    int rc = SQLITE_OK;    // an SQLite error while reading, or SQLITE_OK
    std::string what;      // the step that failed
    std::string rejected;  // readable, but damaged or not a store of ours
    bool fresh = false;    // an empty file, or a database without any table yet
    int skipped = 0;       // entries of a type this game does not know
};

// Checks the file behind `db` (integrity, schema) and loads every entry into `out`. Writes
// nothing, so a file that is not ours stays as it was.
template <class Map>
Reading read_store(sqlite3* db, Map& out) {
    Reading r;
    auto failed = [&](int rc, const char* what) {
        r.rc = rc;
        r.what = failed_writing(db, rc) ? "cannot write" : what;
        return r;
    };
    // The file is outside input: let its schema run nothing clever, and check cells as read.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_busy_timeout(db, busy_timeout_ms);
    int rc = SQLITE_OK;
    if ((rc = query(db, "PRAGMA cell_size_check = ON")) != SQLITE_OK) return failed(rc, "cannot read");

    std::string verdict;
    if ((rc = query(db, "PRAGMA integrity_check", &verdict)) != SQLITE_OK) return failed(rc, "cannot read");
    if (verdict != "ok") {
        r.rejected = "integrity check failed: " + verdict;
        return r;
    }

    std::string version_text;
    if ((rc = query(db, "PRAGMA user_version", &version_text)) != SQLITE_OK) return failed(rc, "cannot read");
    std::vector<std::string> objects;
    if ((rc = schema_objects(db, objects)) != SQLITE_OK) return failed(rc, "cannot read");
    const int version = std::atoi(version_text.c_str());
    r.fresh = version == 0 && objects.empty();
    if (r.fresh) return r;
    std::sort(objects.begin(), objects.end());
    const std::vector<std::string> ours = {"index sqlite_autoindex_prefs_1", "table prefs"};
    if (version != schema_version || objects != ours) {
        r.rejected = "not a settings store of this game (schema version " + std::to_string(version) +
                     ", " + std::to_string(objects.size()) + " schema objects)";
        return r;
    }

    sqlite3_stmt* load = nullptr;
    if ((rc = sqlite3_prepare_v2(db, load_sql, -1, &load, nullptr)) != SQLITE_OK) {
        if ((rc & 0xff) != SQLITE_ERROR) return failed(rc, "cannot read");
        r.rejected = std::string("unexpected table layout: ") + sqlite3_errmsg(db);
        return r;
    }
    while ((rc = sqlite3_step(load)) == SQLITE_ROW) {
        if (sqlite3_column_type(load, 0) != SQLITE_TEXT) {
            ++r.skipped;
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
            out.insert_or_assign(std::move(key), static_cast<int32_t>(number));
        } else if (type == stored_float && column == SQLITE_INTEGER && number >= 0 &&
                   number <= std::numeric_limits<uint32_t>::max()) {
            out.insert_or_assign(std::move(key), std::bit_cast<float>(static_cast<uint32_t>(number)));
        } else if (type == stored_string && (column == SQLITE_TEXT || column == SQLITE_BLOB)) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(load, 2));
            out.insert_or_assign(std::move(key),
                                 std::string(bytes ? bytes : "",
                                             static_cast<size_t>(sqlite3_column_bytes(load, 2))));
        } else {
            ++r.skipped;
        }
    }
    sqlite3_finalize(load);
    if (rc != SQLITE_DONE) return failed(rc, "cannot read the settings");
    return r;
}

// SQLite's verdict on the bytes themselves, as opposed to the disk, the folder or a lock.
bool damaged(int rc) {
    const int code = rc & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

bool transient(int rc) {
    const int code = rc & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_NOMEM;
}

// "file:" URI of an absolute path, for opening with URI parameters.
std::string file_uri(const fs::path& file, const char* parameters) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : file.string()) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?" + parameters;
}

// Closes a connection without touching the file: no checkpoint into it, no log removed.
void close_untouched(sqlite3* db) {
    if (db) {
        int keep = 1;
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    }
    sqlite3_close(db);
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

    Attempt first = store->attach(file, Load::replace);
    if (first.outcome == Outcome::ok) return store;

    // Not writable is not damaged: read the file as it is before deciding anything about it.
    if (first.outcome == Outcome::unwritable) {
        Attempt read = store->inspect(file);
        if (read.outcome == Outcome::ok) {
            report.read_only = true;
            report.reason = first.reason;
            store->path_ = file;
            store->reopen_pending_ = true;
            store->last_reopen_ = std::chrono::steady_clock::now();
            store->saving_failed(first.reason);
            spdlog::error("settings store {}: {}; the stored settings are read, and saving is retried "
                          "while the game runs",
                          file.string(), first.reason);
            return store;
        }
        first = {read.outcome, first.reason + "; reading it failed too (" + read.reason + ")"};
    }

    std::string reason = first.reason;
    if (first.outcome == Outcome::unusable) {
        std::string move_error;
        fs::path moved = move_aside(file, move_error);
        if (!moved.empty()) {
            report.moved_aside = true;
            report.moved_to = moved;
            report.reason = reason;
            Attempt fresh = store->attach(file, Load::replace);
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
    store->saving_failed(reason);
    spdlog::error("settings store {}: {}; settings are kept in memory and lost when the game ends",
                  file.string(), reason);
    return store;
}

SettingsStore::Attempt SettingsStore::attach(const fs::path& file, Load load) {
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
        // A file we turn down is moved aside as it is: closing must not fold its log into it
        // or delete the log.
        close_untouched(db);
        db = nullptr;
    };
    // The file is readable but not a store of ours.
    auto reject = [&](std::string reason) -> Attempt {
        release();
        return {Outcome::unusable, std::move(reason)};
    };
    // SQLite said no; `rc` holds its answer.
    auto fail = [&](std::string what) -> Attempt {
        std::string message = what + ": " + error_of(db, rc);
        const int code = rc;
        release();
        // SQLite cannot make its side files in a folder it may not write to, and says only that
        // the database is read-only or cannot be opened.
        const int basic = code & 0xff;
        if ((basic == SQLITE_READONLY || basic == SQLITE_CANTOPEN || basic == SQLITE_IOERR) &&
            file.has_parent_path() && present(file.parent_path()) &&
            ::access(file.parent_path().c_str(), W_OK) != 0) {
            message = what + ": the folder " + file.parent_path().string() + " cannot be written (" +
                      std::strerror(errno) + ")";
        }
        // Being locked by another process or short of memory says nothing about the file, and
        // a file that was never there cannot be moved aside. Anything else but damage (a full
        // disk, a read-only file or folder) is for inspect() to judge.
        const bool never_there = (code & 0xff) == SQLITE_CANTOPEN && !existed && !present(file);
        if (transient(code) || never_there) return {Outcome::unavailable, std::move(message)};
        return {damaged(code) ? Outcome::unusable : Outcome::unwritable, std::move(message)};
    };

    if (rc != SQLITE_OK) return fail("cannot open");

    // Opened, but only for reading (a read-only file): inspect() reads it without side files.
    if (sqlite3_db_readonly(db, "main") == 1) {
        // SQLite fell back to reading without saying why: ask the file system.
        const int why = ::access(file.c_str(), W_OK) == 0 ? 0 : errno;
        release();
        std::string message = "cannot write: the file is read-only";
        if (why != 0) message += std::string(" (") + std::strerror(why) + ")";
        return {Outcome::unwritable, std::move(message)};
    }
    Map loaded;
    const Reading reading = read_store(db, loaded);
    if (!reading.rejected.empty()) return reject(reading.rejected);
    if (reading.rc != SQLITE_OK) {
        rc = reading.rc;
        return fail(reading.what);
    }

    if (reading.fresh) {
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
        if ((rc & 0xff) == SQLITE_ERROR) return reject(std::string("unexpected table layout: ") + sqlite3_errmsg(db));
        return fail("cannot prepare");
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

    if (reading.skipped > 0) {
        spdlog::warn("settings store {}: skipped {} entries of unknown type; readers get their "
                     "defaults for them",
                     file.string(), reading.skipped);
    }
    // Writes a killed run left in the pending log go into the file before anything else.
    std::string log_error;
    std::unique_ptr<PendingLog> log = PendingLog::open(pending_log_of(file), log_error);
    if (log) {
        log_ = std::move(log);
        rc = replay_pending(db, &loaded);
        if (rc != SQLITE_OK) {
            log_.reset();
            return fail("cannot write");
        }
    } else {
        // Held by another store of this file: its writes on their way show here too.
        PendingLog::read(pending_log_of(file), [&](const PendingRecord& r) { apply_record(loaded, r); });
        spdlog::warn("settings store {}: no pending log ({}); each write is saved before it returns",
                     file.string(), log_error);
    }
    if (load == Load::replace) {
        values_ = std::move(loaded);
    } else if (reading.fresh) {
        // The file this run read has gone: everything this run knows is to be written anew.
        for (const auto& [key, value] : values_) unsaved_.insert(key);
    }
    // Counts the log's pages after each commit, for fold_log_if_large(). Installed after the
    // pragma above, which would clear it.
    sqlite3_wal_hook(
        db,
        [](void* self, sqlite3*, const char*, int pages) {
            static_cast<SettingsStore*>(self)->wal_pages_ = pages;
            return SQLITE_OK;
        },
        this);
    db_ = db;
    path_ = file;
    checkpointer_ = std::make_unique<CheckpointWorker>(file, log_.get(), wal_page_limit);
    return {Outcome::ok, {}};
}

SettingsStore::Attempt SettingsStore::inspect(const fs::path& file) {
    auto try_read = [&](const std::string& name, int flags, Map& out) -> std::pair<Reading, std::string> {
        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2(name.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        Reading r;
        if (rc != SQLITE_OK) {
            r.rc = rc;
            r.what = "cannot open";
        } else {
            r = read_store(db, out);
        }
        std::string error = r.rc == SQLITE_OK ? "" : r.what + ": " + error_of(db, r.rc);
        close_untouched(db);
        return {r, error};
    };

    std::error_code ec;
    if (present(file) && !fs::is_regular_file(file, ec)) return {Outcome::unusable, "not a file"};
    // Read as it is, creating nothing beside it: a log-mode file would otherwise want a
    // shared-memory file made next to it (impossible in a read-only folder, and one made for a
    // read-only file is itself read-only and would block the writes of a later retry). Only a
    // log left over with writes in it needs the ordinary way.
    std::error_code size_error;
    const std::string log = file.string() + "-wal";
    const bool log_left = present(log) && fs::file_size(log, size_error) > 0;
    Map loaded;
    const auto [reading, error] =
        log_left ? try_read(file.string(), SQLITE_OPEN_READONLY, loaded)
                 : try_read(file_uri(file, "immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, loaded);
    if (!reading.rejected.empty()) return {Outcome::unusable, reading.rejected};
    if (reading.rc != SQLITE_OK) {
        // A file that is there but cannot even be opened for reading (a folder in its place, no
        // read permission) is no use as a store; disk trouble or a lock is not the file's fault.
        const bool unopenable = (reading.rc & 0xff) == SQLITE_CANTOPEN && present(file);
        if (damaged(reading.rc) || unopenable) return {Outcome::unusable, error};
        return {Outcome::unavailable, error};
    }
    if (reading.skipped > 0) {
        spdlog::warn("settings store {}: skipped {} entries of unknown type; readers get their "
                     "defaults for them",
                     file.string(), reading.skipped);
    }
    // Writes of an earlier run still in its pending log show too; they reach the file once it
    // can be written (attach() replays them first).
    PendingLog::read(pending_log_of(file), [&](const PendingRecord& r) { apply_record(loaded, r); });
    values_ = std::move(loaded);
    return {Outcome::ok, {}};
}

bool SettingsStore::reattach() {
    last_reopen_ = std::chrono::steady_clock::now();
    const Attempt attempt = attach(path_, Load::keep);
    if (attempt.outcome != Outcome::ok) {
        // Whatever happened to the file meanwhile, it is not moved aside mid-run: this run's
        // values stay in memory and the next retry looks again.
        if (attempt.reason != write_failure_) {
            spdlog::warn("settings store {}: still cannot save ({})", path_.string(), attempt.reason);
        }
        saving_failed(attempt.reason);
        return false;
    }
    reopen_pending_ = false;
    report_.read_only = false;
    spdlog::info("settings store {}: the file can be written again", path_.string());
    return true;
}

bool SettingsStore::retry_saving() {
    flush();
    if (reopen_pending_ && !reattach()) return false;
    if (db_ && has_unsaved()) flush_unsaved();
    // A store kept in memory because no file could be used has saved nothing.
    return db_ ? !has_unsaved() && (!log_ || log_->empty()) : write_failure_.empty();
}

bool SettingsStore::flush(std::chrono::milliseconds limit) {
    if (checkpointer_ && log_ && !log_->empty()) checkpointer_->drain(limit);
    take_back_from_worker();
    if (!db_) return write_failure_.empty() && !has_unsaved();
    return !has_unsaved() && (!log_ || log_->empty());
}

bool SettingsStore::saving_in_background() const {
    return log_ && db_ && checkpointer_ && !has_unsaved() && write_failure_.empty() && !checkpointer_->failed();
}

bool SettingsStore::append(const PendingRecord& record) {
    if (log_->append(record)) {
        checkpointer_->wake();
        return true;
    }
    // The ring is full: the worker is behind (a slow disk) or failing. Wait for room while it
    // makes progress; a failure is handled on this thread from then on.
    for (int attempt = 0; attempt < 100 && !checkpointer_->failed(); ++attempt) {
        checkpointer_->wake();
        log_->wait_for_room(std::chrono::milliseconds(100));
        if (log_->append(record)) {
            checkpointer_->wake();
            return true;
        }
    }
    return false;
}

void SettingsStore::take_back_from_worker() {
    if (!checkpointer_ || !log_ || !checkpointer_->failed() || log_->empty()) return;
    // The worker leaves the log alone once it has failed, so this thread may read and clear it.
    const uint64_t end = log_->visit(log_->head(), [&](const PendingRecord& r) {
        if (r.op == PendingRecord::Op::erase_all) {
            // Every key the file held goes; what was written since is in `values_` and unsaved.
            erase_all_unsaved_ = true;
            unsaved_.clear();
        } else {
            unsaved_.emplace(r.key);
        }
    });
    log_->mark_applied(end);
    const int code = checkpointer_->failure_code();
    const std::string why = checkpointer_->failure();
    saving_failed("cannot save: " + why);
    if (logged_failures_.insert(code & 0xff).second) {
        spdlog::error("settings store {}: cannot save ({}); the values hold for this run and saving is "
                      "retried with the next write (further failures of this kind are not logged)",
                      path_.string(), why);
    }
}

int SettingsStore::replay_pending(sqlite3* db, Map* into) {
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    int records = 0;
    const uint64_t end = log_->visit(log_->head(), [&](const PendingRecord& r) {
        if (rc != SQLITE_OK) return;
        ++records;
        if (into) apply_record(*into, r);
        const int step = prefs_table::apply({upsert_, delete_, delete_all_}, r);
        if (step != SQLITE_DONE) rc = step;
    });
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return rc;
    }
    log_->mark_applied(end);
    if (records > 0) {
        spdlog::info("settings store {}: saved {} writes an earlier run left in its pending log",
                     path_.empty() ? "" : path_.string(), records);
    }
    return SQLITE_OK;
}

std::string SettingsStore::take_write_notice() {
    take_back_from_worker();
    if (!notice_due_ || write_failure_.empty()) return {};
    notice_due_ = false;
    return "Your progress cannot be saved right now (" + write_failure_ +
           "). The game keeps what you do and tries again.";
}

void SettingsStore::saving_failed(std::string reason) {
    if (write_failure_.empty()) notice_due_ = true;
    write_failure_ = std::move(reason);
}

void SettingsStore::saving_works() {
    write_failure_.clear();
    notice_due_ = false;
    if (checkpointer_ && checkpointer_->failed() && !has_unsaved()) checkpointer_->resume();
}

SettingsStore::~SettingsStore() {
    flush();
    // A last try for writes that have not reached the file (the space may have been freed).
    if (has_unsaved() && !retry_saving()) {
        spdlog::error("settings store {}: {} settings changed in this run could not be saved ({})",
                      path_.string(), unsaved_.size(), write_failure_);
    }
    close_database();
}

void SettingsStore::close_database() {
    // The worker saves what the pending log still holds before it stops; what it cannot save
    // stays in the log for the next start.
    if (checkpointer_) checkpointer_->stop();
    checkpointer_.reset();
    log_.reset();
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
        it = values_.emplace(std::string(key), std::move(value)).first;
    } else {
        // The spectators restate their flags every frame: a value already stored (or on its
        // way there) needs nothing.
        if (same_value(it->second, value) && !erase_all_unsaved_ && !unsaved_.contains(key)) return;
        it->second = std::move(value);
    }
    if (!db_ && !reopen_pending_) return;
    take_back_from_worker();
    if (saving_in_background()) {
        PendingRecord r;
        r.key = it->first;
        if (const auto* i = std::get_if<int32_t>(&it->second)) {
            r.op = PendingRecord::Op::set_int;
            r.number = *i;
        } else if (const auto* f = std::get_if<float>(&it->second)) {
            r.op = PendingRecord::Op::set_float;
            r.number = std::bit_cast<int32_t>(*f);
        } else {
            r.op = PendingRecord::Op::set_string;
            r.text = std::get<std::string>(it->second);
        }
        if (append(r)) return;
        // Too large for the ring, or the worker is stuck: save it here, after what is queued.
        flush(std::chrono::milliseconds(30000));
    }
    if (!db_ || !persist(key)) {
        unsaved_.emplace(key);
        after_failed_write();
        return;
    }
    after_write();
}

bool SettingsStore::erase(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return false;
    values_.erase(it);
    if (!db_ && !reopen_pending_) return true;
    take_back_from_worker();
    if (saving_in_background()) {
        PendingRecord r;
        r.op = PendingRecord::Op::erase;
        r.key = key;
        if (append(r)) return true;
        flush(std::chrono::milliseconds(30000));
    }
    if (!db_ || !persist(key)) {
        unsaved_.emplace(key);
        after_failed_write();
    } else {
        after_write();
    }
    return true;
}

void SettingsStore::reset() {
    take_back_from_worker();
    if (saving_in_background()) {
        PendingRecord r;
        r.op = PendingRecord::Op::erase_all;
        if (append(r)) {
            values_.clear();
            return;
        }
        flush(std::chrono::milliseconds(30000));
    }
    if (!db_) {
        // Retried key by key: each is absent from the map, so a later flush deletes it.
        if (reopen_pending_) {
            for (const auto& [key, value] : values_) unsaved_.insert(key);
        }
        values_.clear();
        if (reopen_pending_) after_failed_write();
        return;
    }
    const int rc = sqlite3_step(delete_all_);
    sqlite3_reset(delete_all_);
    if (rc == SQLITE_DONE) {
        unsaved_.clear();
        erase_all_unsaved_ = false;
        saving_works();
        checkpointer_->note_write();
        fold_log_if_large();
    } else {
        note_failure(rc, "erase all settings", "");
        for (const auto& [key, value] : values_) unsaved_.insert(key);
    }
    values_.clear();
}

void SettingsStore::after_write() {
    checkpointer_->note_write();
    if (has_unsaved()) {
        flush_unsaved();
    } else if (!write_failure_.empty()) {
        saving_works();
    }
    fold_log_if_large();
}

void SettingsStore::after_failed_write() {
    // Reopening costs a full open (integrity check included), so a game writing every frame
    // does not pay it every frame.
    if (reopen_pending_ && std::chrono::steady_clock::now() - last_reopen_ >= retry_interval_) {
        if (reattach()) flush_unsaved();
    }
}

void SettingsStore::fold_log_if_large() {
    if (wal_pages_ < wal_page_limit) return;
    // Passive: this connection is the only writer and is between transactions, so it copies
    // the whole log unless the worker is checkpointing this very moment (then BUSY, and the
    // next write tries again). The next commit then starts the log from its beginning, cut
    // back to journal_size_limit.
    int log_pages = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log_pages, &copied);
    if (rc == SQLITE_OK && copied >= log_pages) wal_pages_ = 0;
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
    if (!db_) return;
    if (erase_all_unsaved_) {
        const int rc = sqlite3_step(delete_all_);
        sqlite3_reset(delete_all_);
        if (rc != SQLITE_DONE) {
            note_failure(rc, "erase all settings", "");
            return;
        }
        erase_all_unsaved_ = false;
    }
    for (auto it = unsaved_.begin(); it != unsaved_.end();) {
        if (!persist(*it)) return;  // still failing: keep the rest for the next write
        it = unsaved_.erase(it);
    }
    checkpointer_->note_write();
    saving_works();
    spdlog::info("settings store {}: earlier unsaved settings are now saved", path_.string());
}

void SettingsStore::note_failure(int code, std::string_view what, std::string_view key) {
    const std::string why = error_of(db_, code);
    saving_failed(std::string("cannot ") + std::string(what) + ": " + why);
    if (!logged_failures_.insert(code & 0xff).second) return;
    spdlog::error("settings store {}: cannot {} '{}' ({}); the value holds for this run and "
                  "saving is retried with the next write (further failures of this kind are not "
                  "logged)",
                  path_.string(), what, key, why);
}

}  // namespace engine
