// The durable local queue of analytics events: one SQLite file in the data folder, each event with
// an id (for de-duplication downstream), the time, the sink and its parameters.
//
// enqueue() may be called from any thread and never waits for the disk: it hands the event to the
// queue's writer thread, which commits it within milliseconds (WAL, one transaction per batch of
// whatever arrived meanwhile). flush() waits for that commit. The queue keeps at most `max_events`
// rows; past that the oldest are dropped and counted.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

struct sqlite3;

namespace pkg::analytics {

inline constexpr const char* queue_file_name = "analytics.db";

struct QueuedEvent {
    int64_t seq = 0;
    std::string id;
    int64_t time_ms = 0;  // Unix time in milliseconds
    std::string sink;     // "standard", "progression", "beacon"
    std::string name;
    nlohmann::json params = nlohmann::json::object();
    bool uploaded = false;
};

struct QueueOptions {
    std::filesystem::path file;
    int64_t max_events = 100000;
};

struct QueueOpenReport {
    bool moved_aside = false;
    std::filesystem::path moved_to;
    std::string reason;
};

class EventQueue {
public:
    // A file that cannot be opened or fails its integrity check is moved aside (".corrupt-<time>")
    // and a new one is started; nullptr only when not even a new file can be made (`error` says why).
    static std::unique_ptr<EventQueue> open(const QueueOptions& options, std::string& error);
    ~EventQueue();  // commits what was handed over
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    const QueueOpenReport& open_report() const { return report_; }

    // Any thread. Returns the new event's id.
    std::string enqueue(const std::string& sink, const std::string& name, nlohmann::json params = nlohmann::json::object());
    // Waits until every event enqueued before the call is committed.
    void flush();
    // Called on the writer thread after each commit (the uploader wakes on it).
    void set_on_commit(std::function<void()> fn);

    // Readers, any thread.
    std::vector<QueuedEvent> pending(size_t limit);
    void mark_uploaded(const std::vector<int64_t>& seqs);
    std::vector<QueuedEvent> latest(size_t limit);
    std::vector<QueuedEvent> all();
    int64_t count();
    int64_t pending_count();
    int64_t dropped();

private:
    EventQueue() = default;
    void writer_loop();
    void commit(std::vector<QueuedEvent>& batch);
    std::vector<QueuedEvent> select(const char* sql, int64_t limit);

    QueueOptions options_;
    QueueOpenReport report_;
    sqlite3* db_ = nullptr;
    std::mutex db_mutex_;  // the connection: writer thread and readers

    std::mutex hand_mutex_;  // the hand-off from callers to the writer
    std::condition_variable hand_cv_;
    std::vector<QueuedEvent> handed_;
    uint64_t handed_count_ = 0, committed_count_ = 0;
    bool stopping_ = false;
    bool writer_waiting_ = false;
    std::function<void()> on_commit_;
    std::mt19937_64 ids_;
    std::thread writer_;
};

}  // namespace pkg::analytics
