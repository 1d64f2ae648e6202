// SQLite side of the analytics queue: WAL with synchronous NORMAL (a killed process loses no
// committed event), prepared statements, and a writer thread so that callers never wait for a commit.
#include "packages/analytics/event_queue.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <random>

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include "engine/core/outside_input.h"
#include "engine/store/aside_name.h"

namespace pkg::analytics {

namespace {

// Events travel from enqueue() through the in-memory list handed_ to one writer thread, which
// commits them to SQLite in batches. When the file is out of reach or a commit fails, they wait in
// held_ and are retried after options_.retry_s. open() must run first: it checks the file, moves a
// damaged one aside, salvages its unsent events and starts the writer. hand_mutex_ guards the
// hand-off and its counters, while db_mutex_ guards db_ and held_. Readers see the file plus
// held_, so an event still in handed_ is invisible to them until the writer takes it; call flush()
// first to include it.
constexpr size_t k_hand_off_room = 4096;

// Wall-clock time, used for event timestamps and for seeding. Retry deadlines use steady_clock
// instead, so a change of the system clock does not shift them.
int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A failure is logged and reported, and nothing is rolled back here. SQLite allocates the message,
// so it has to go back through sqlite3_free.
bool exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    spdlog::error("analytics queue: {}: {}", sql, message ? message : "?");
    sqlite3_free(message);
    return false;
}

// SQLite's verdict on the bytes themselves, as opposed to the disk, a lock or the folder.
bool damaged_code(int rc) {
    // Extended result codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and
    // 267 & 0xff is 11, SQLITE_CORRUPT.
    const int code = rc & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// The outcome decides what happens to the file: EventQueue::open moves a damaged one aside and
// starts a new one, but leaves an unavailable one untouched and retries it later.
enum class Outcome { ok, damaged, unavailable };

// db is set only together with Outcome::ok, and whoever receives it must close it. On the other
// outcomes the connection is already closed and why holds the reason for the log.
struct Opened {
    sqlite3* db = nullptr;
    Outcome outcome = Outcome::unavailable;
    std::string why;
};

// The events table's columns; a queue written before events carried who sent them has the first
// seven only, and gains the other three (empty for its rows) when it is opened.
const char* const k_columns[] = {"seq",    "id",       "time_ms",    "sink",        "name",
                                 "params", "uploaded", "install_id", "session_id", "game_version"};
// Must stay the number of leading k_columns entries that the older layout has; the layout check
// and the upgrade loop both split the list here.
constexpr size_t k_old_column_count = 7;

// Opens and checks the file. Damaged (the integrity check fails, SQLite calls it corrupt) or not
// ours (a folder, another program's database) is told apart from out of reach for now (a lock, a
// full disk, a file-size limit, no write permission), which says nothing about the events in it.
Opened open_checked(const std::filesystem::path& file) {
    Opened r;
    std::error_code ec;
    // symlink_status looks at the link itself and status at its target, so a link to nowhere
    // counts as existing but not a regular file, and is damaged. A path with nothing at it passes,
    // because the open below creates the file.
    const auto status = std::filesystem::symlink_status(file, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(std::filesystem::status(file, ec))) {
        r.outcome = Outcome::damaged;
        r.why = "not a file";
        return r;
    }
    sqlite3* db = nullptr;
    auto failed = [&](int rc, std::string what) {
        r.outcome = damaged_code(rc) ? Outcome::damaged : Outcome::unavailable;
        // The error text belongs to the connection, so it is copied before the close.
        // sqlite3_open_v2 can hand back a connection even when it fails, which is why the close is
        // needed on that path too; closing null does nothing.
        r.why = std::move(what) + (db ? std::string(": ") + sqlite3_errmsg(db) : std::string());
        sqlite3_close(db);
        return r;
    };
    // FULLMUTEX makes SQLite serialize use of the connection, which is opened on one thread and
    // then used by the writer and by callers of the read methods.
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) return failed(rc, "cannot open");
    // Opening runs on the main thread at start: a lock held elsewhere is waited on only briefly
    // (the writer retries later); commits, on the writer thread, wait longer.
    sqlite3_busy_timeout(db, 250);
    // The file is outside input: its schema runs nothing clever.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // With an untrusted schema, SQL functions and virtual tables not marked harmless cannot be run
    // from views, triggers, defaults or the like stored in the file.
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);

    sqlite3_stmt* check = nullptr;
    std::string verdict;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(check);
        // Only the first row is needed: a sound file gives the single row "ok", and otherwise the
        // first row already describes a problem. Resetting rc to SQLITE_OK keeps SQLITE_ROW from
        // being taken for an error below.
        if (rc == SQLITE_ROW) {
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(check);
    if (rc != SQLITE_OK) return failed(rc, "cannot read");
    if (verdict != "ok") {
        sqlite3_close(db);
        db = nullptr;
        r.outcome = Outcome::damaged;
        r.why = "failed its integrity check: " + engine::printable(verdict, 200);
        return r;
    }

    // Ours, or empty: the tables are the queue's and the events table has the queue's columns.
    std::vector<std::string> tables, columns;
    sqlite3_stmt* list = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &list, nullptr);
    // The loop ends with SQLITE_DONE after the last row or with an error code. rc goes back to
    // SQLITE_OK after each row so that the loop condition allows another step.
    while (rc == SQLITE_OK && (rc = sqlite3_step(list)) == SQLITE_ROW) {
        tables.push_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
        rc = SQLITE_OK;
    }
    sqlite3_finalize(list);
    if (rc != SQLITE_DONE && rc != SQLITE_OK) return failed(rc, "cannot read");
    for (const std::string& t : tables) {
        // SQLite creates sqlite_sequence itself for an AUTOINCREMENT column, so it is part of a
        // normal queue. A new, empty file has no tables and passes.
        if (t != "events" && t != "meta" && t != "sqlite_sequence") {
            sqlite3_close(db);
            r.outcome = Outcome::damaged;
            r.why = "not an analytics queue (it holds a table \"" + t.substr(0, 60) + "\")";
            return r;
        }
    }
    if (std::find(tables.begin(), tables.end(), "events") != tables.end()) {
        rc = sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('events') ORDER BY cid", -1, &list, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(list)) == SQLITE_ROW) {
            columns.push_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
            rc = SQLITE_OK;
        }
        sqlite3_finalize(list);
        if (rc != SQLITE_DONE && rc != SQLITE_OK) return failed(rc, "cannot read");
        // The four-iterator std::equal also compares lengths, so names, order and count must all
        // match. Ten matching columns are current and the first seven alone are old; eight columns
        // are neither.
        const bool current = std::equal(columns.begin(), columns.end(), std::begin(k_columns), std::end(k_columns));
        const bool old = std::equal(columns.begin(), columns.end(), std::begin(k_columns),
                                    std::begin(k_columns) + k_old_column_count);
        if (!current && !old) {
            sqlite3_close(db);
            r.outcome = Outcome::damaged;
            r.why = "not an analytics queue (its events table has other columns)";
            return r;
        }
    }

    // The statements can be run on every open, since the CREATE ones do nothing to what is already
    // there. AUTOINCREMENT keeps a seq from being reused after its row is deleted, and the index
    // serves the search for unsent rows in seq order.
    const char* setup[] = {
        "PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
        "CREATE TABLE IF NOT EXISTS events (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, "
        "time_ms INTEGER NOT NULL, sink TEXT NOT NULL, name TEXT NOT NULL, params TEXT NOT NULL, "
        "uploaded INTEGER NOT NULL DEFAULT 0, install_id TEXT NOT NULL DEFAULT '', "
        "session_id TEXT NOT NULL DEFAULT '', game_version TEXT NOT NULL DEFAULT '')",
        "CREATE INDEX IF NOT EXISTS events_pending ON events(uploaded, seq)",
        "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL)"};
    for (const char* sql : setup) {
        rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return failed(rc, "cannot write");
    }
    // CREATE TABLE IF NOT EXISTS leaves an old table as it was, so its three columns are added
    // here, at indexes 7, 8 and 9. A file without an events table left columns empty and skips
    // this. SQLite requires a non-null default when it adds a NOT NULL column.
    if (columns.size() == k_old_column_count) {
        for (size_t i = k_old_column_count; i < std::size(k_columns); ++i) {
            const std::string sql = std::string("ALTER TABLE events ADD COLUMN ") + k_columns[i] + " TEXT NOT NULL DEFAULT ''";
            rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) return failed(rc, "cannot write");
        }
    }
    // "PRAGMA journal_mode" answers rather than fails when the log cannot be made: ask again.
    sqlite3_stmt* mode = nullptr;
    std::string journal_mode;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr) == SQLITE_OK && sqlite3_step(mode) == SQLITE_ROW)
        journal_mode = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
    sqlite3_finalize(mode);
    // An in-memory database cannot use WAL and answers "memory", which is accepted. Any other
    // answer, including an empty one after a failed query, leaves the file for a later retry
    // rather than calling it damaged.
    if (journal_mode != "wal" && journal_mode != "memory") {
        sqlite3_close(db);
        r.outcome = Outcome::unavailable;
        r.why = "cannot write its log (journal mode " + journal_mode + ")";
        return r;
    }
    sqlite3_busy_timeout(db, 2000);
    r.db = db;
    r.outcome = Outcome::ok;
    return r;
}

// Renames the file to "<name>.corrupt-<UTC time>" with its log beside it (so what was committed
// there can still be read); the shared-memory index is rebuilt from the log and goes.
std::filesystem::path move_aside(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    const std::string base = file.string();
    const std::string aside = engine::aside_name(file).string();
    // The main file moves first, so if that fails the log is still beside it and nothing has
    // changed. The empty path returned then is how the caller knows of the failure.
    std::filesystem::rename(file, aside, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    // SQLite finds a log by the database's name plus "-wal", so the log must take the new name to
    // be read with the moved file. One that cannot be renamed is removed, to keep it from sitting
    // beside the new queue created under the old name.
    std::filesystem::rename(base + "-wal", aside + "-wal", ec);
    if (ec) std::filesystem::remove(base + "-wal", ec);
    std::filesystem::remove(base + "-shm", ec);
    return aside;
}

// Owns one prepared statement for the length of a scope. If preparing fails it logs the reason and
// tests false, so callers check it before binding or stepping.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
            spdlog::error("analytics queue: cannot prepare {}: {}", sql, sqlite3_errmsg(db));
    }
    ~Stmt() { sqlite3_finalize(s); }
    explicit operator bool() const { return s != nullptr; }
};

// SQLite gives a null pointer for a NULL column, which would be undefined behavior in a
// std::string; it becomes an empty string here.
std::string text_column(sqlite3_stmt* s, int i) {
    const unsigned char* t = sqlite3_column_text(s, i);
    return t ? reinterpret_cast<const char*>(t) : "";
}

// The unsent events that can still be read from a queue moved aside, oldest first; reading stops
// at the first page that cannot be read (`complete` false). Opened read-only: nothing in the
// file moved aside changes.
std::vector<QueuedEvent> salvage(const std::filesystem::path& file, bool& complete) {
    std::vector<QueuedEvent> out;
    complete = false;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // The table itself, not an index that may be what is damaged.
    sqlite3_stmt* s = nullptr;
    // These six columns exist in both the old and the current layout, so one query reads either.
    if (sqlite3_prepare_v2(db, "SELECT id, time_ms, sink, name, params, uploaded FROM events NOT INDEXED ORDER BY seq", -1,
                           &s, nullptr) == SQLITE_OK) {
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            // Events already uploaded are left behind in the moved file, which keeps them from
            // being sent again.
            if (sqlite3_column_int(s, 5) != 0) continue;
            QueuedEvent e;
            e.id = text_column(s, 0);
            e.time_ms = sqlite3_column_int64(s, 1);
            e.sink = text_column(s, 2);
            e.name = text_column(s, 3);
            // With exceptions turned off, bad JSON gives a discarded value. It is replaced by an
            // empty object, so an event with unreadable parameters still survives.
            e.params = nlohmann::json::parse(text_column(s, 4), nullptr, false);
            if (e.params.is_discarded()) e.params = nlohmann::json::object();
            if (e.id.empty()) continue;
            out.push_back(std::move(e));
        }
        // Anything but SQLITE_DONE means that reading stopped early. The rows collected so far are
        // still returned.
        complete = rc == SQLITE_DONE;
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

}  // namespace

namespace {

constexpr const char* k_select_columns =
    "seq, id, time_ms, sink, name, params, uploaded, install_id, session_id, game_version";

}  // namespace

// Gives 32 lowercase hex digits from two 64-bit numbers, zero-padded so the length is fixed; the
// buffer's 33rd byte is the terminator. The generator is shared by all callers, hence the mutex.
std::string random_id() {
    static std::mutex mutex;
    static std::mt19937_64 gen{[] {
        std::random_device rd;
        return (static_cast<uint64_t>(rd()) << 32) ^ rd() ^ static_cast<uint64_t>(now_ms());
    }()};
    std::lock_guard lock(mutex);
    char id[33];
    std::snprintf(id, sizeof id, "%016llx%016llx", static_cast<unsigned long long>(gen()),
                  static_cast<unsigned long long>(gen()));
    return id;
}

// Returns the stored id if it is valid, else makes one and tries to keep it. Failing to write is
// only a warning: the caller still gets a usable id, but the next run will find no file or the old
// one. With an empty data_dir nothing is read or written.
std::string load_or_make_install_id(const std::filesystem::path& data_dir) {
    if (data_dir.empty()) return random_id();
    const std::filesystem::path file = data_dir / install_id_file_name;
    std::string id;
    if (std::ifstream in(file); in) std::getline(in, id);
    // Exactly what random_id() produces is accepted. An uppercase digit, a shortened line or a
    // trailing carriage return, which makes 33 characters, causes a new id to be made.
    const bool valid = id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
                           return std::isxdigit(static_cast<unsigned char>(c)) && !std::isupper(static_cast<unsigned char>(c));
                       });
    if (valid) return id;
    id = random_id();
    // Written whole under another name first, so a crash never leaves half an id behind.
    const std::filesystem::path temp = file.string() + ".new";
    std::error_code ec;
    {
        std::ofstream out(temp, std::ios::trunc);
        out << id << "\n";
        // The flush shows write errors before the rename can replace the old file. The block then
        // closes the stream, so the rename acts on a finished file.
        if (!out.flush()) {
            spdlog::warn("analytics: cannot keep the install id in {}; this run's id is not kept", file.string());
            return id;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) spdlog::warn("analytics: cannot keep the install id in {} ({})", file.string(), ec.message());
    return id;
}

// Returns null only when a damaged file cannot be moved aside or its replacement is damaged too. A
// file that is merely unavailable still gives a working queue, with db_ null and report_.held set.
std::unique_ptr<EventQueue> EventQueue::open(const QueueOptions& options, std::string& error) {
    std::unique_ptr<EventQueue> q(new EventQueue());
    q->options_ = options;
    std::error_code ec;
    if (options.file.has_parent_path()) std::filesystem::create_directories(options.file.parent_path(), ec);
    const std::string name = options.file.string();
    Opened opened = open_checked(options.file);
    std::vector<QueuedEvent> recovered;
    if (opened.outcome == Outcome::damaged) {
        std::string move_error;
        const std::filesystem::path aside = move_aside(options.file, move_error);
        if (aside.empty()) {
            error = name + ": " + opened.why + ", and it cannot be moved aside: " + move_error;
            return nullptr;
        }
        bool complete = false;
        // Salvage must come before the new queue is opened only in the sense that its events are
        // needed afterwards; it reads the moved file, and the original name is free for
        // open_checked to create a fresh one.
        recovered = salvage(aside, complete);
        q->report_.moved_aside = true;
        q->report_.moved_to = aside;
        q->report_.recovered = static_cast<int64_t>(recovered.size());
        q->report_.reason = opened.why;
        if (complete)
            spdlog::error("analytics queue {} was unusable ({}); moved to {}, and its {} unsent events go into a new queue",
                          name, opened.why, aside.string(), recovered.size());
        else if (recovered.empty())
            spdlog::error("analytics queue {} was unusable ({}); moved to {}. None of its events could be read: any "
                          "unsent ones are dropped",
                          name, opened.why, aside.string());
        else
            spdlog::error("analytics queue {} was unusable ({}); moved to {}. {} unsent events were read back into a new "
                          "queue; the rest of its events could not be read and are dropped",
                          name, opened.why, aside.string(), recovered.size());
        opened = open_checked(options.file);
    }
    if (opened.outcome == Outcome::damaged) {
        error = name + ": " + opened.why;
        return nullptr;
    }
    if (opened.outcome == Outcome::unavailable) {
        q->report_.held = true;
        // After a move aside, the reason for the damage is kept in the report even if the new file
        // then proves unavailable.
        if (q->report_.reason.empty()) q->report_.reason = opened.why;
        spdlog::warn("analytics queue {} cannot be used now ({}); it is kept as it is, new events wait in memory, and "
                     "the file is tried again every {} s",
                     name, opened.why, options.retry_s);
        q->next_attach_ = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                                  std::chrono::duration<double>(options.retry_s));
    }
    q->db_ = opened.db;
    if (!recovered.empty()) {
        // commit() and hold() expect db_mutex_ to be held, but the writer thread has not started
        // yet, so nothing else can touch the queue. Salvaged events that cannot be stored wait in
        // held_ like any others.
        if (q->db_ && q->commit(recovered)) recovered.clear();
        else q->hold(recovered);
    }
    std::random_device rd;
    q->ids_.seed((static_cast<uint64_t>(rd()) << 32) ^ rd() ^ static_cast<uint64_t>(now_ms()));
    // Started last, because the writer uses the options, the connection, held_ and the retry time
    // as soon as it runs.
    q->writer_ = std::thread([raw = q.get()] { raw->writer_loop(); });
    return q;
}

// The writer makes a last pass over what was handed over, so it must be joined before the
// connection it uses is closed.
EventQueue::~EventQueue() {
    {
        std::lock_guard lock(hand_mutex_);
        stopping_ = true;
    }
    hand_cv_.notify_all();
    if (writer_.joinable()) writer_.join();
    sqlite3_close(db_);
}

// Returns the new event's id without waiting for the disk. The id generator is used under
// hand_mutex_, and the order of handed_ sets the order of the rows, even if two threads took their
// timestamps the other way round.
std::string EventQueue::enqueue(const std::string& sink, const std::string& name, nlohmann::json params) {
    QueuedEvent e;
    e.time_ms = now_ms();
    e.sink = sink;
    e.name = name;
    e.params = std::move(params);
    e.identity = options_.identity;
    {
        std::lock_guard lock(hand_mutex_);
        char id[33];
        std::snprintf(id, sizeof id, "%016llx%016llx", static_cast<unsigned long long>(ids_()),
                      static_cast<unsigned long long>(ids_()));
        e.id = id;
        handed_.push_back(e);
        ++handed_count_;
        // Waking a writer that is busy committing is wasted: it takes the next batch anyway.
        if (!writer_waiting_) return e.id;
    }
    // flush() waits on the same condition variable, so notify_one could wake a flusher and leave
    // the writer asleep.
    hand_cv_.notify_all();
    return e.id;
}

// Waits for the events handed over before the call, not for later ones. committed_count_ also
// counts events put in held_, so a return means the writer has dealt with them, not that they are
// on disk.
void EventQueue::flush() {
    std::unique_lock lock(hand_mutex_);
    const uint64_t target = handed_count_;
    hand_cv_.wait(lock, [&] { return committed_count_ >= target || (stopping_ && handed_.empty()); });
}

// The writer copies the callback for each batch, so the previous one may still run once after this
// returns.
void EventQueue::set_on_commit(std::function<void()> fn) {
    std::lock_guard lock(hand_mutex_);
    on_commit_ = std::move(fn);
}

void EventQueue::writer_loop() {
    std::unique_lock lock(hand_mutex_);
    // Two buffers trade places, so a caller's push_back seldom has to grow one.
    // Both hold room for a burst, and a batch is emptied outside the lock.
    std::vector<QueuedEvent> batch;
    batch.reserve(k_hand_off_room);
    handed_.reserve(k_hand_off_room);
    bool retrying = false;  // events wait in memory, or the file is out of reach
    {
        // The one place where both mutexes are held, hand_mutex_ first. Code holding db_mutex_
        // must not wait for hand_mutex_, or the two could deadlock.
        std::lock_guard db_lock(db_mutex_);
        retrying = !db_ || !held_.empty();
    }
    for (;;) {
        writer_waiting_ = true;
        auto ready = [&] { return stopping_ || !handed_.empty(); };
        // While retrying, the wait also ends at next_attach_, so held events are tried again even
        // if no new ones arrive.
        if (retrying)
            hand_cv_.wait_until(lock, next_attach_, ready);
        else
            hand_cv_.wait(lock, ready);
        writer_waiting_ = false;
        const bool last = stopping_;
        // With events held or the file closed, a stopping writer goes through one more pass
        // instead of leaving here.
        if (handed_.empty() && !retrying && last) break;
        batch.swap(handed_);
        auto on_commit = on_commit_;
        lock.unlock();
        bool wrote = false;
        {
            std::lock_guard db_lock(db_mutex_);
            // At the end only a file already open is tried once more: exit must not wait on a lock.
            const bool due = last ? db_ != nullptr : std::chrono::steady_clock::now() >= next_attach_;
            // Held events are older, so they are tried first. If they stay held, the new batch
            // joins them rather than being committed ahead, which keeps rows in the order of
            // hand-over.
            if ((!db_ || !held_.empty()) && due) attach_if_due();
            if (db_ && held_.empty() && !batch.empty()) {
                wrote = commit(batch);
                if (!wrote) hold(batch);
            } else if (!batch.empty()) {
                hold(batch);
            }
            retrying = !db_ || !held_.empty();
            if (retrying && last && !held_.empty())
                spdlog::error("analytics queue {}: {} events could not be written before the game closed and are lost",
                              options_.file.string(), held_.size());
        }
        // Runs on the writer thread with neither mutex held, so the callback may read the queue or
        // enqueue. It must not call flush(): this batch is counted only after it returns, so the
        // wait would block the writer itself.
        if (wrote && on_commit) on_commit();
        // hold() moves events out of the batch but leaves its size unchanged, so the count is
        // right whether the batch was written or held.
        const size_t done = batch.size();
        batch.clear();
        lock.lock();
        committed_count_ += done;
        hand_cv_.notify_all();
        if (last && handed_.empty()) break;
    }
}

// Despite the name, the caller decides whether it is due, and must hold db_mutex_. The next
// deadline is set before trying, so a failure waits a full interval instead of looping at once.
// Returns whether a connection is open, even if held events are still waiting.
bool EventQueue::attach_if_due() {
    next_attach_ = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(options_.retry_s));
    if (!db_) {
        // Only a file out of reach comes here; damage found now waits for the next start, where it
        // is moved aside with the game not writing to it.
        Opened opened = open_checked(options_.file);
        if (opened.outcome != Outcome::ok) return false;
        db_ = opened.db;
        spdlog::info("analytics queue {}: the file can be used again", options_.file.string());
    }
    if (!held_.empty() && commit(held_)) {
        spdlog::info("analytics queue {}: {} events waiting in memory are written", options_.file.string(), held_.size());
        held_.clear();
    }
    return db_ != nullptr;
}

// Needs db_mutex_. The cap is at least 1, and the oldest events go first: with max_events 1000,
// 990 held and 30 new, the excess is 20, so the 20 oldest are erased and held_dropped_ grows by
// 20.
void EventQueue::hold(std::vector<QueuedEvent>& batch) {
    if (held_.empty() && !batch.empty())
        spdlog::warn("analytics queue {}: cannot write events now; they wait in memory and are retried",
                     options_.file.string());
    for (QueuedEvent& e : batch) held_.push_back(std::move(e));
    const int64_t excess = static_cast<int64_t>(held_.size()) - std::max<int64_t>(1, options_.max_events);
    if (excess > 0) {
        held_.erase(held_.begin(), held_.begin() + excess);
        held_dropped_ += excess;
    }
}

// Stores the whole batch in one transaction or none of it, so a failed batch can be held and tried
// again. Needs db_mutex_ and an open db_.
bool EventQueue::commit(const std::vector<QueuedEvent>& batch) {
    auto run = [&](const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; };
    // IMMEDIATE takes the write lock at the start, so a busy file fails here, before any work is
    // done.
    if (!run("BEGIN IMMEDIATE")) return false;
    bool ok = true;
    {
        // The id is unique, so OR IGNORE makes an event that is already stored a skipped row
        // rather than an error that would fail the whole batch.
        Stmt insert(db_, "INSERT OR IGNORE INTO events (id, time_ms, sink, name, params, uploaded, install_id, "
                         "session_id, game_version) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        ok = static_cast<bool>(insert);
        for (const QueuedEvent& e : batch) {
            if (!ok) break;
            // By default dump() throws on text that is not valid UTF-8; replace substitutes the
            // bad bytes, so one such event cannot stop the writer.
            const std::string params = e.params.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            sqlite3_bind_text(insert.s, 1, e.id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert.s, 2, e.time_ms);
            sqlite3_bind_text(insert.s, 3, e.sink.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert.s, 4, e.name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert.s, 5, params.c_str(), -1, SQLITE_TRANSIENT);
            // An event can be marked uploaded while it waits in memory, so the flag is stored with
            // it and it is not sent again.
            sqlite3_bind_int(insert.s, 6, e.uploaded ? 1 : 0);
            sqlite3_bind_text(insert.s, 7, e.identity.install_id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert.s, 8, e.identity.session_id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert.s, 9, e.identity.game_version.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(insert.s) != SQLITE_DONE) ok = false;
            sqlite3_reset(insert.s);
        }
    }
    // The cap: the oldest rows go, and the count of dropped events grows by as many.
    if (ok) {
        Stmt count(db_, "SELECT COUNT(*) FROM events");
        int64_t rows = 0;
        if (count && sqlite3_step(count.s) == SQLITE_ROW) rows = sqlite3_column_int64(count.s, 0);
        // With 1005 rows and max_events 1000, the 5 lowest seq values are deleted, sent or not,
        // and "dropped" grows by 5. Both changes share the batch's transaction, so a rollback
        // undoes them together.
        const int64_t excess = rows - std::max<int64_t>(1, options_.max_events);
        if (excess > 0) {
            Stmt drop(db_, "DELETE FROM events WHERE seq IN (SELECT seq FROM events ORDER BY seq LIMIT ?)");
            Stmt counted(db_, "INSERT INTO meta (key, value) VALUES ('dropped', ?) "
                              "ON CONFLICT(key) DO UPDATE SET value = value + excluded.value");
            ok = drop && counted;
            if (ok) {
                sqlite3_bind_int64(drop.s, 1, excess);
                ok = sqlite3_step(drop.s) == SQLITE_DONE;
                sqlite3_bind_int64(counted.s, 1, excess);
                ok = ok && sqlite3_step(counted.s) == SQLITE_DONE;
            }
        }
    }
    if (ok && run("COMMIT")) return true;
    // Read before the rollback, which would replace the message with its own. The rollback matters
    // after a failed COMMIT too, as that can leave the transaction open and make the next BEGIN
    // fail.
    const std::string why = sqlite3_errmsg(db_);
    run("ROLLBACK");
    spdlog::warn("analytics queue {}: cannot store {} events now: {}", options_.file.string(), batch.size(), why);
    return false;
}

// Needs db_mutex_. The query must return the columns in the order of k_select_columns, since they
// are read by position. A negative limit means the query has no parameter to bind. Without a
// connection the result is empty, and callers add held_ themselves.
std::vector<QueuedEvent> EventQueue::select(const char* sql, int64_t limit) {
    std::vector<QueuedEvent> out;
    if (!db_) return out;
    Stmt s(db_, sql);
    if (!s) return out;
    if (limit >= 0) sqlite3_bind_int64(s.s, 1, limit);
    while (sqlite3_step(s.s) == SQLITE_ROW) {
        QueuedEvent e;
        e.seq = sqlite3_column_int64(s.s, 0);
        e.id = text_column(s.s, 1);
        e.time_ms = sqlite3_column_int64(s.s, 2);
        e.sink = text_column(s.s, 3);
        e.name = text_column(s.s, 4);
        e.params = nlohmann::json::parse(text_column(s.s, 5), nullptr, false);
        if (e.params.is_discarded()) e.params = nlohmann::json::object();
        e.uploaded = sqlite3_column_int(s.s, 6) != 0;
        e.identity = {text_column(s.s, 7), text_column(s.s, 8), text_column(s.s, 9)};
        out.push_back(std::move(e));
    }
    return out;
}

// Events held in memory come after the file's rows (they are newer) and carry no seq.
std::vector<QueuedEvent> EventQueue::pending(size_t limit) {
    std::lock_guard db_lock(db_mutex_);
    auto rows = select((std::string("SELECT ") + k_select_columns + " FROM events WHERE uploaded = 0 ORDER BY seq LIMIT ?").c_str(),
                       static_cast<int64_t>(limit));
    // Held events fill what the file's rows leave of the limit: with limit 10 and 7 rows, up to 3
    // unsent held events are added.
    for (const QueuedEvent& e : held_) {
        if (rows.size() >= limit) break;
        if (!e.uploaded) rows.push_back(e);
    }
    return rows;
}

std::vector<QueuedEvent> EventQueue::latest(size_t limit) {
    std::lock_guard db_lock(db_mutex_);
    auto rows = select((std::string("SELECT ") + k_select_columns + " FROM events ORDER BY seq DESC LIMIT ?").c_str(),
                       static_cast<int64_t>(limit));
    // The query takes the newest rows first so that LIMIT keeps them; reversing puts them back
    // oldest first, ready for the newer held events.
    std::reverse(rows.begin(), rows.end());
    rows.insert(rows.end(), held_.begin(), held_.end());
    // With limit 5, rows 96 to 100 and 2 held events make 7, so the first two go, leaving rows 98
    // to 100 and both held events.
    if (rows.size() > limit) rows.erase(rows.begin(), rows.end() - static_cast<std::ptrdiff_t>(limit));
    return rows;
}

std::vector<QueuedEvent> EventQueue::all() {
    std::lock_guard db_lock(db_mutex_);
    auto rows = select((std::string("SELECT ") + k_select_columns + " FROM events ORDER BY seq").c_str(), -1);
    rows.insert(rows.end(), held_.begin(), held_.end());
    return rows;
}

// Reaches rows in the file only, since held events have no seq. One transaction covers the list,
// which saves a commit for each row.
void EventQueue::mark_uploaded(const std::vector<int64_t>& seqs) {
    std::lock_guard db_lock(db_mutex_);
    if (!db_) return;
    exec(db_, "BEGIN IMMEDIATE");
    {
        Stmt mark(db_, "UPDATE events SET uploaded = 1 WHERE seq = ?");
        for (int64_t seq : seqs) {
            if (!mark) break;
            sqlite3_bind_int64(mark.s, 1, seq);
            sqlite3_step(mark.s);
            sqlite3_reset(mark.s);
        }
    }
    exec(db_, "COMMIT");
}

void EventQueue::mark_uploaded(const std::vector<QueuedEvent>& events) {
    std::lock_guard db_lock(db_mutex_);
    std::vector<const std::string*> in_file;
    for (const QueuedEvent& e : events) {
        // Matching by id works wherever the event is now: one that pending() returned from memory
        // may have been written to the file since. A held match is only flagged; it stays in held_
        // until it can be stored.
        auto it = std::find_if(held_.begin(), held_.end(), [&](const QueuedEvent& h) { return h.id == e.id; });
        if (it != held_.end())
            it->uploaded = true;
        else
            in_file.push_back(&e.id);
    }
    if (!db_ || in_file.empty()) return;
    exec(db_, "BEGIN IMMEDIATE");
    {
        Stmt mark(db_, "UPDATE events SET uploaded = 1 WHERE id = ?");
        for (const std::string* id : in_file) {
            if (!mark) break;
            sqlite3_bind_text(mark.s, 1, id->c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(mark.s);
            sqlite3_reset(mark.s);
        }
    }
    exec(db_, "COMMIT");
}

namespace {

// Gives 0 without a connection or when the query fails, so the counts below then cover just what
// is in memory.
int64_t scalar(sqlite3* db, const char* sql) {
    if (!db) return 0;
    Stmt s(db, sql);
    return s && sqlite3_step(s.s) == SQLITE_ROW ? sqlite3_column_int64(s.s, 0) : 0;
}

}  // namespace

int64_t EventQueue::count() {
    std::lock_guard db_lock(db_mutex_);
    return scalar(db_, "SELECT COUNT(*) FROM events") + static_cast<int64_t>(held_.size());
}

int64_t EventQueue::pending_count() {
    std::lock_guard db_lock(db_mutex_);
    const auto held = std::count_if(held_.begin(), held_.end(), [](const QueuedEvent& e) { return !e.uploaded; });
    return scalar(db_, "SELECT COUNT(*) FROM events WHERE uploaded = 0") + held;
}

int64_t EventQueue::held_count() {
    std::lock_guard db_lock(db_mutex_);
    return static_cast<int64_t>(held_.size());
}

// Adds the total kept in the file's meta table, which lasts between runs, to the events dropped
// from memory by this queue object. While the file is out of reach, just the second part is
// counted.
int64_t EventQueue::dropped() {
    std::lock_guard db_lock(db_mutex_);
    return scalar(db_, "SELECT COALESCE((SELECT value FROM meta WHERE key = 'dropped'), 0)") + held_dropped_;
}

}  // namespace pkg::analytics
