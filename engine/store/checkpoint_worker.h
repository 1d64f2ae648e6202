// Background thread that moves the settings store's write-ahead log into the database file.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <thread>

namespace engine {

// Automatic checkpoints are off on the main connection, because a checkpoint inside a write
// would stall that frame for milliseconds. This worker opens its own connection to the same
// file and runs a passive checkpoint (never waits for, never blocks a writer) every period
// after writes were made, plus a last one when stopped. It shares nothing with the main
// connection but the write counter and its own stop flag.
class CheckpointWorker {
public:
    static constexpr std::chrono::milliseconds default_period{250};

    explicit CheckpointWorker(std::filesystem::path file,
                              std::chrono::milliseconds period = default_period);
    ~CheckpointWorker();  // stops and joins

    CheckpointWorker(const CheckpointWorker&) = delete;
    CheckpointWorker& operator=(const CheckpointWorker&) = delete;

    // Called by the writer after each committed write; cheap enough for every write.
    void note_write() { writes_.fetch_add(1, std::memory_order_relaxed); }

    // Runs the final checkpoint and joins the thread. Idempotent.
    void stop();

private:
    void run();

    std::filesystem::path file_;
    std::chrono::milliseconds period_;
    std::atomic<uint64_t> writes_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;  // guarded by mutex_
    std::thread thread_;
};

}  // namespace engine
