// The settings store's saving and checkpoint thread and its private SQLite connection.
#include "engine/store/checkpoint_worker.h"

#include "engine/store/pending_log.h"
#include "engine/store/prefs_table.h"
#include "engine/store/sqlite_text.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <bit>
#include <utility>

namespace engine {

namespace {

// The worker's connection prepares the same statements as the store's own (prefs_table.h).
using prefs_table::upsert_sql;
using prefs_table::delete_sql;
using prefs_table::delete_all_sql;

// How far ahead of the game's writes the worker keeps the log's pages ready for writing.
constexpr size_t k_armed_bytes = 64 * 1024;

// A lock held by another program is waited for this long before a commit counts as failed.
constexpr int busy_timeout_ms = 250;

}  // namespace

CheckpointWorker::CheckpointWorker(std::filesystem::path file, PendingLog* log, int wal_page_limit,
                                   std::chrono::milliseconds period)
    : file_(std::move(file)), log_(log), wal_page_limit_(wal_page_limit), period_(period),
      thread_([this] { run(); }) {}

CheckpointWorker::~CheckpointWorker() { stop(); }

void CheckpointWorker::wake() {
    {
        std::lock_guard lock(mutex_);
        pending_ = true;
    }
    wake_.notify_one();
}

void CheckpointWorker::resume() {
    {
        std::lock_guard lock(mutex_);
        failed_.store(false, std::memory_order_release);
        pending_ = true;
    }
    wake_.notify_one();
}

bool CheckpointWorker::drain(std::chrono::milliseconds limit) {
    if (!log_) return true;
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) return log_->empty() || failed();
    pending_ = true;
    wake_.notify_one();
    return idle_.wait_for(lock, limit, [this] { return log_->empty() || failed(); });
}

void CheckpointWorker::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void CheckpointWorker::run() {
    sqlite3* db = nullptr;
    // No CREATE flag: the main connection made the file; if it has gone, there is nothing to do.
    int rc = sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* erase_all = nullptr;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, busy_timeout_ms);
        // A connection learns that the file uses a write-ahead log only when it first reads it;
        // until then a checkpoint call does nothing and still reports success.
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous = NORMAL; PRAGMA wal_autocheckpoint = 0; "
                         "PRAGMA journal_size_limit = 1048576",
                     nullptr, nullptr, nullptr);
        if (log_) {
            if ((rc = sqlite3_prepare_v3(db, upsert_sql, -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr)) ||
                (rc = sqlite3_prepare_v3(db, delete_sql, -1, SQLITE_PREPARE_PERSISTENT, &erase, nullptr)) ||
                (rc = sqlite3_prepare_v3(db, delete_all_sql, -1, SQLITE_PREPARE_PERSISTENT, &erase_all, nullptr))) {
            }
        }
        sqlite3_wal_hook(
            db,
            [](void* self, sqlite3*, const char*, int pages) {
                static_cast<CheckpointWorker*>(self)->wal_pages_.store(pages, std::memory_order_relaxed);
                return SQLITE_OK;
            },
            this);
    }
    if (rc != SQLITE_OK) {
        const std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        spdlog::warn("settings store {}: the saving connection failed ({}); the game saves on its own "
                     "thread and the log is folded in only when the game closes",
                     file_.string(), why);
        sqlite3_finalize(upsert);
        sqlite3_finalize(erase);
        sqlite3_finalize(erase_all);
        sqlite3_close(db);
        db = nullptr;
        if (log_) {
            std::lock_guard lock(mutex_);
            failure_code_ = rc;
            failure_ = "the saving connection failed: " + why;
            failed_.store(true, std::memory_order_release);
        }
    }

    // Moves the log's records into the file, all that are there, in one transaction.
    auto apply = [&] {
        if (!db || !log_ || failed() || log_->empty()) return;
        const uint64_t until = log_->head();
        int step_rc = SQLITE_OK;
        rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        uint64_t end = 0;
        if (rc == SQLITE_OK) {
            end = log_->visit(until, [&](const PendingRecord& r) {
                if (step_rc != SQLITE_OK) return;
                const int s = prefs_table::apply({upsert, erase, erase_all}, r);
                if (s != SQLITE_DONE) step_rc = s;
            });
            rc = step_rc != SQLITE_OK ? step_rc : sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        if (rc == SQLITE_OK) {
            log_->mark_applied(end);
            writes_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        std::string why = sqlite_failure_text(db, rc);
        if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        std::lock_guard lock(mutex_);
        failure_code_ = rc;
        failure_ = std::move(why);
        failed_.store(true, std::memory_order_release);
    };

    // Counted from the worker's construction, not from when this thread got going: writes made
    // before the thread first ran still need their checkpoint.
    uint64_t checkpointed = 0;
    bool warned = false;
    auto checkpoint = [&] {
        if (!db) return;
        const uint64_t seen = writes_.load(std::memory_order_relaxed);
        if (seen == checkpointed) return;
        int log_frames = 0, copied_frames = 0;
        rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log_frames, &copied_frames);
        // A passive checkpoint copies what it can; frames a reader or writer still pinned are
        // copied on a later period.
        if (rc == SQLITE_OK && copied_frames >= log_frames) {
            checkpointed = seen;
            wal_pages_.store(0, std::memory_order_relaxed);
        } else if (rc != SQLITE_OK && rc != SQLITE_BUSY && !warned) {
            // Harmless for durability (the log still holds every write); retried next period.
            warned = true;
            spdlog::warn("settings store {}: checkpoint failed ({})", file_.string(), sqlite3_errmsg(db));
        }
    };

    using Clock = std::chrono::steady_clock;
    Clock::time_point next_checkpoint = Clock::now() + period_;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        wake_.wait_until(lock, next_checkpoint, [this] { return stopping_ || pending_; });
        pending_ = false;
        lock.unlock();
        apply();
        if (log_) log_->arm_ahead(k_armed_bytes);
        const auto now = Clock::now();
        if (now >= next_checkpoint || wal_pages_.load(std::memory_order_relaxed) >= wal_page_limit_) {
            checkpoint();
            next_checkpoint = now + period_;
        }
        lock.lock();
        idle_.notify_all();
    }
    lock.unlock();
    apply();  // what the game wrote last
    checkpoint();
    {
        std::lock_guard done(mutex_);
        idle_.notify_all();
    }
    sqlite3_finalize(upsert);
    sqlite3_finalize(erase);
    sqlite3_finalize(erase_all);
    sqlite3_close(db);
}

}  // namespace engine
