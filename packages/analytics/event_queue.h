// The durable local queue of analytics events: one SQLite file in the data folder, each event with
// an id (for de-duplication downstream), the time, the sink and its parameters.
//
// enqueue() may be called from any thread and never waits for the disk: it hands the event to the
// queue's writer thread, which commits it within milliseconds (WAL, one transaction per batch of
// whatever arrived meanwhile). flush() waits for that commit. The queue keeps at most `max_events`
// rows; past that the oldest are dropped and counted.
//
// A file that is damaged or not a queue of ours is moved aside, and what can still be read of its
// events goes into the new queue. A file that is only out of reach for now (locked by another
// process, on a full disk or past a file-size limit, read-only) is kept as it is: new events wait
// in memory, and the writer tries the file again every `retry_s` until it takes them.
#pragma once

#include <chrono>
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

// Who sent an event, for an analyst counting players, sessions and versions: the install id is
// random and kept in the data folder (install_id_file_name), the session id is new each start.
// Events queued by an older game have them empty.
struct EventIdentity {
    std::string install_id;
    std::string session_id;
    std::string game_version;
};

inline constexpr const char* install_id_file_name = "analytics_install_id";

// The install id kept in `data_dir` (made, 32 random hex digits, on the first call or when the
// file is missing or unreadable); with an empty data_dir, a new one that is not kept.
std::string load_or_make_install_id(const std::filesystem::path& data_dir);
// 32 random hex digits.
std::string random_id();

struct QueuedEvent {
    int64_t seq = 0;
    std::string id;
    int64_t time_ms = 0;  // Unix time in milliseconds
    std::string sink;     // "standard", "progression", "beacon"
    std::string name;
    nlohmann::json params = nlohmann::json::object();
    bool uploaded = false;
    EventIdentity identity;
};

struct QueueOptions {
    std::filesystem::path file;
    int64_t max_events = 100000;
    double retry_s = 5.0;  // while the file cannot be written, between tries
    EventIdentity identity;  // stamped on every event enqueued
};

struct QueueOpenReport {
    bool moved_aside = false;  // damaged or not ours
    std::filesystem::path moved_to;
    int64_t recovered = 0;     // events read back from the file moved aside
    bool held = false;         // the file could not be used at start: events wait in memory
    std::string reason;
};

class EventQueue {
public:
    // A file that fails its integrity check or is not ours is moved aside (".corrupt-<time>") and a
    // new one is started; a file out of reach for now is kept and retried. nullptr only when the
    // folder itself is unusable for good (`error` says why).
    static std::unique_ptr<EventQueue> open(const QueueOptions& options, std::string& error);
    ~EventQueue();  // commits what was handed over
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    const QueueOpenReport& open_report() const { return report_; }

    // Any thread. Returns the new event's id.
    std::string enqueue(const std::string& sink, const std::string& name, nlohmann::json params = nlohmann::json::object());
    // Waits until every event enqueued before the call is committed (or held in memory, while the
    // file cannot be written).
    void flush();
    // Events waiting in memory for the file (tests; the counts below include them).
    int64_t held_count();
    // Called on the writer thread after each commit (the uploader wakes on it).
    void set_on_commit(std::function<void()> fn);

    // Readers, any thread.
    std::vector<QueuedEvent> pending(size_t limit);
    void mark_uploaded(const std::vector<int64_t>& seqs);
    // The same by event id (an event held in memory has no row yet).
    void mark_uploaded(const std::vector<QueuedEvent>& events);
    std::vector<QueuedEvent> latest(size_t limit);
    std::vector<QueuedEvent> all();
    int64_t count();
    int64_t pending_count();
    int64_t dropped();

private:
    EventQueue() = default;
    void writer_loop();
    // False, with nothing written, when the file cannot take the batch now.
    bool commit(const std::vector<QueuedEvent>& batch);
    // Writer thread: tries the file again when it is due; true when it is open.
    bool attach_if_due();
    void hold(std::vector<QueuedEvent>& batch);
    std::vector<QueuedEvent> select(const char* sql, int64_t limit);

    QueueOptions options_;
    QueueOpenReport report_;
    sqlite3* db_ = nullptr;  // null while the file is out of reach
    std::mutex db_mutex_;    // the connection and held_: writer thread and readers
    std::vector<QueuedEvent> held_;  // in memory until the file takes them, oldest first
    int64_t held_dropped_ = 0;
    std::chrono::steady_clock::time_point next_attach_{};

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
