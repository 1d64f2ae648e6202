// Background thread that saves the settings written into the pending log and folds the store's
// write-ahead log into the database file.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

class PendingLog;

// All disk work of a healthy store happens here, on a connection of its own: the game's writes
// land in the pending log (see PendingLog) and this thread commits them, as many as have
// gathered, in one transaction, then marks them applied. Automatic checkpoints are off (a
// checkpoint inside a commit takes milliseconds); this thread runs a passive one every period
// after commits were made, or at once when the write-ahead log has grown past its page limit,
// plus a last one when stopped.
//
// When a commit fails (a full disk, a lock held by another program), the worker stops taking
// records from the log and says so through failed(); the store's own thread then takes the
// records back and handles the failure, and calls resume() once saving works again.
class CheckpointWorker {
public:
    static constexpr std::chrono::milliseconds default_period{250};

    // `log` may be null: the store then writes on its own connection and the worker only folds.
    CheckpointWorker(std::filesystem::path file, PendingLog* log, int wal_page_limit,
                     std::chrono::milliseconds period = default_period);
    ~CheckpointWorker();  // stops and joins

    CheckpointWorker(const CheckpointWorker&) = delete;
    CheckpointWorker& operator=(const CheckpointWorker&) = delete;

    // After the store itself committed a write; cheap enough for every write.
    void note_write() { writes_.fetch_add(1, std::memory_order_relaxed); }
    // After a record went into the pending log.
    void wake();

    // True once a commit of the log's records failed; the worker then leaves the log alone.
    bool failed() const { return failed_.load(std::memory_order_acquire); }
    // Why (SQLite's result code and the text to show), for the store's thread once failed().
    int failure_code() const { return failure_code_; }
    const std::string& failure() const { return failure_; }
    void resume();

    // Waits until every record in the log is applied or a commit failed; false on time-out.
    bool drain(std::chrono::milliseconds limit);

    // Saves what the log still holds, runs the final checkpoint and joins. Idempotent.
    void stop();

private:
    void run();

    std::filesystem::path file_;
    PendingLog* log_;
    int wal_page_limit_;
    std::chrono::milliseconds period_;
    std::atomic<uint64_t> writes_{0};
    std::atomic<bool> failed_{false};
    int failure_code_ = 0;      // written by the worker before failed_ is set
    std::string failure_;       // likewise
    std::atomic<int> wal_pages_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    bool stopping_ = false;  // guarded by mutex_
    bool pending_ = false;   // guarded by mutex_: a record arrived since the worker last looked
    std::thread thread_;
};

}  // namespace engine
