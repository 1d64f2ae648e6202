// The settings store's checkpoint thread and its private SQLite connection.
#include "engine/store/checkpoint_worker.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <utility>

namespace engine {

CheckpointWorker::CheckpointWorker(std::filesystem::path file, std::chrono::milliseconds period)
    : file_(std::move(file)), period_(period), thread_([this] { run(); }) {}

CheckpointWorker::~CheckpointWorker() { stop(); }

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
    int rc = sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        spdlog::warn("settings store {}: checkpoint connection failed ({}); the log is folded in "
                     "only when the game closes",
                     file_.string(), db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return;
    }
    sqlite3_busy_timeout(db, 100);
    // A connection learns that the file uses a write-ahead log only when it first reads it;
    // until then a checkpoint call does nothing and still reports success.
    sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);

    // Counted from the worker's construction, not from when this thread got going: writes made
    // before the thread first ran still need their checkpoint.
    uint64_t checkpointed = 0;
    bool warned = false;
    auto checkpoint = [&] {
        const uint64_t seen = writes_.load(std::memory_order_relaxed);
        if (seen == checkpointed) return;
        int log_frames = 0, copied_frames = 0;
        rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log_frames, &copied_frames);
        // A passive checkpoint copies what it can; frames a reader or writer still pinned are
        // copied on a later period.
        if (rc == SQLITE_OK && copied_frames >= log_frames) {
            checkpointed = seen;
        } else if (rc != SQLITE_OK && rc != SQLITE_BUSY && !warned) {
            // Harmless for durability (the log still holds every write); retried next period.
            warned = true;
            spdlog::warn("settings store {}: checkpoint failed ({})", file_.string(),
                         sqlite3_errmsg(db));
        }
    };

    std::unique_lock lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, period_, [this] { return stopping_; });
        lock.unlock();
        checkpoint();
        lock.lock();
    }
    lock.unlock();
    sqlite3_close(db);
}

}  // namespace engine
