// SQLite side of the analytics queue: WAL with synchronous NORMAL (a killed process loses no
// committed event), prepared statements, and a writer thread so that callers never wait for a commit.
#include "packages/analytics/event_queue.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <spdlog/spdlog.h>
#include <sqlite3.h>

namespace pkg::analytics {

namespace {

constexpr size_t k_hand_off_room = 4096;

int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    spdlog::error("analytics queue: {}: {}", sql, message ? message : "?");
    sqlite3_free(message);
    return false;
}

// Opens and checks the file; nullptr with `why` set when it is unusable.
sqlite3* open_checked(const std::filesystem::path& file, std::string& why) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* check = nullptr;
    bool ok = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
              sqlite3_step(check) == SQLITE_ROW &&
              std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
    sqlite3_finalize(check);
    if (ok)
        ok = exec(db, "PRAGMA journal_mode=WAL") && exec(db, "PRAGMA synchronous=NORMAL") &&
             exec(db,
                  "CREATE TABLE IF NOT EXISTS events (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, "
                  "time_ms INTEGER NOT NULL, sink TEXT NOT NULL, name TEXT NOT NULL, params TEXT NOT NULL, "
                  "uploaded INTEGER NOT NULL DEFAULT 0)") &&
             exec(db, "CREATE INDEX IF NOT EXISTS events_pending ON events(uploaded, seq)") &&
             exec(db, "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL)");
    if (!ok) {
        why = sqlite3_errmsg(db);
        if (why.empty() || why == "not an error") why = "failed its integrity check";
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
            spdlog::error("analytics queue: cannot prepare {}: {}", sql, sqlite3_errmsg(db));
    }
    ~Stmt() { sqlite3_finalize(s); }
    explicit operator bool() const { return s != nullptr; }
};

std::string text_column(sqlite3_stmt* s, int i) {
    const unsigned char* t = sqlite3_column_text(s, i);
    return t ? reinterpret_cast<const char*>(t) : "";
}

}  // namespace

std::unique_ptr<EventQueue> EventQueue::open(const QueueOptions& options, std::string& error) {
    std::unique_ptr<EventQueue> q(new EventQueue());
    q->options_ = options;
    std::error_code ec;
    if (options.file.has_parent_path()) std::filesystem::create_directories(options.file.parent_path(), ec);
    std::string why;
    q->db_ = open_checked(options.file, why);
    if (!q->db_) {
        const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch()).count();
        const std::filesystem::path aside = options.file.string() + ".corrupt-" + std::to_string(stamp);
        std::filesystem::rename(options.file, aside, ec);
        for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(options.file.string() + suffix, ec);
        q->report_ = {true, aside, why};
        spdlog::error("analytics queue {} was unusable ({}); moved to {}, starting a new one", options.file.string(), why,
                      aside.string());
        q->db_ = open_checked(options.file, why);
        if (!q->db_) {
            error = options.file.string() + ": " + why;
            return nullptr;
        }
    }
    std::random_device rd;
    q->ids_.seed((static_cast<uint64_t>(rd()) << 32) ^ rd() ^ static_cast<uint64_t>(now_ms()));
    q->writer_ = std::thread([raw = q.get()] { raw->writer_loop(); });
    return q;
}

EventQueue::~EventQueue() {
    {
        std::lock_guard lock(hand_mutex_);
        stopping_ = true;
    }
    hand_cv_.notify_all();
    if (writer_.joinable()) writer_.join();
    sqlite3_close(db_);
}

std::string EventQueue::enqueue(const std::string& sink, const std::string& name, nlohmann::json params) {
    QueuedEvent e;
    e.time_ms = now_ms();
    e.sink = sink;
    e.name = name;
    e.params = std::move(params);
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
    hand_cv_.notify_all();
    return e.id;
}

void EventQueue::flush() {
    std::unique_lock lock(hand_mutex_);
    const uint64_t target = handed_count_;
    hand_cv_.wait(lock, [&] { return committed_count_ >= target || (stopping_ && handed_.empty()); });
}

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
    for (;;) {
        writer_waiting_ = true;
        hand_cv_.wait(lock, [&] { return stopping_ || !handed_.empty(); });
        writer_waiting_ = false;
        if (handed_.empty() && stopping_) break;
        batch.swap(handed_);
        auto on_commit = on_commit_;
        lock.unlock();
        commit(batch);
        if (on_commit) on_commit();
        const size_t done = batch.size();
        batch.clear();
        lock.lock();
        committed_count_ += done;
        hand_cv_.notify_all();
    }
}

void EventQueue::commit(std::vector<QueuedEvent>& batch) {
    std::lock_guard db_lock(db_mutex_);
    exec(db_, "BEGIN IMMEDIATE");
    {
        Stmt insert(db_, "INSERT OR IGNORE INTO events (id, time_ms, sink, name, params) VALUES (?, ?, ?, ?, ?)");
        for (const QueuedEvent& e : batch) {
            if (!insert) break;
            const std::string params = e.params.dump();
            sqlite3_bind_text(insert.s, 1, e.id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert.s, 2, e.time_ms);
            sqlite3_bind_text(insert.s, 3, e.sink.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert.s, 4, e.name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert.s, 5, params.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(insert.s) != SQLITE_DONE)
                spdlog::error("analytics queue: cannot store event {}: {}", e.name, sqlite3_errmsg(db_));
            sqlite3_reset(insert.s);
        }
    }
    // The cap: the oldest rows go, and the count of dropped events grows by as many.
    Stmt count(db_, "SELECT COUNT(*) FROM events");
    int64_t rows = 0;
    if (count && sqlite3_step(count.s) == SQLITE_ROW) rows = sqlite3_column_int64(count.s, 0);
    const int64_t excess = rows - std::max<int64_t>(1, options_.max_events);
    if (excess > 0) {
        Stmt drop(db_, "DELETE FROM events WHERE seq IN (SELECT seq FROM events ORDER BY seq LIMIT ?)");
        Stmt counted(db_, "INSERT INTO meta (key, value) VALUES ('dropped', ?) "
                          "ON CONFLICT(key) DO UPDATE SET value = value + excluded.value");
        if (drop && counted) {
            sqlite3_bind_int64(drop.s, 1, excess);
            sqlite3_step(drop.s);
            sqlite3_bind_int64(counted.s, 1, excess);
            sqlite3_step(counted.s);
        }
    }
    exec(db_, "COMMIT");
}

std::vector<QueuedEvent> EventQueue::select(const char* sql, int64_t limit) {
    std::lock_guard db_lock(db_mutex_);
    std::vector<QueuedEvent> out;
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
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<QueuedEvent> EventQueue::pending(size_t limit) {
    return select("SELECT seq, id, time_ms, sink, name, params, uploaded FROM events WHERE uploaded = 0 ORDER BY seq LIMIT ?",
                  static_cast<int64_t>(limit));
}

std::vector<QueuedEvent> EventQueue::latest(size_t limit) {
    auto rows = select("SELECT seq, id, time_ms, sink, name, params, uploaded FROM events ORDER BY seq DESC LIMIT ?",
                       static_cast<int64_t>(limit));
    std::reverse(rows.begin(), rows.end());
    return rows;
}

std::vector<QueuedEvent> EventQueue::all() {
    return select("SELECT seq, id, time_ms, sink, name, params, uploaded FROM events ORDER BY seq", -1);
}

void EventQueue::mark_uploaded(const std::vector<int64_t>& seqs) {
    std::lock_guard db_lock(db_mutex_);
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

namespace {

int64_t scalar(sqlite3* db, const char* sql) {
    Stmt s(db, sql);
    return s && sqlite3_step(s.s) == SQLITE_ROW ? sqlite3_column_int64(s.s, 0) : 0;
}

}  // namespace

int64_t EventQueue::count() {
    std::lock_guard db_lock(db_mutex_);
    return scalar(db_, "SELECT COUNT(*) FROM events");
}

int64_t EventQueue::pending_count() {
    std::lock_guard db_lock(db_mutex_);
    return scalar(db_, "SELECT COUNT(*) FROM events WHERE uploaded = 0");
}

int64_t EventQueue::dropped() {
    std::lock_guard db_lock(db_mutex_);
    return scalar(db_, "SELECT COALESCE((SELECT value FROM meta WHERE key = 'dropped'), 0)");
}

}  // namespace pkg::analytics
