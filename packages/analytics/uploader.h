// Sends the analytics queue to a collector in batches, on its own thread: at least once (an event
// is marked sent only after the collector answered 2xx, so a batch cut off by a crash goes again),
// with exponential back-off after a failure. Each event carries its id, so the collector can fold
// duplicates: ClickHouse's ReplacingMergeTree keyed by id does (docs/analytics_schema.sql).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "packages/analytics/event_queue.h"

namespace pkg::service_support {
struct HttpResponse;
}

namespace pkg::analytics {

enum class CollectorFormat {
    json,        // POST {"events": [...]} as application/json
    clickhouse,  // POST ?query=INSERT INTO <table> FORMAT JSONEachRow, one JSON object per line
};

struct CollectorOptions {
    std::string url;  // empty: nothing leaves the machine
    CollectorFormat format = CollectorFormat::json;
    std::string table = "hazardrun.events";  // ClickHouse only: [db.]table, letters, digits and _
    size_t batch_size = 200;
    double timeout_s = 10.0;
    double backoff_initial_s = 0.5;
    double backoff_max_s = 60.0;
    double idle_poll_s = 2.0;  // a safety net: the queue also wakes the uploader after each commit
};

// "json" or "clickhouse"; false for anything else.
bool parse_collector_format(const std::string& text, CollectorFormat& out);
// A table name that may go into a query: [db.]name of letters, digits and underscores.
bool valid_table_name(const std::string& name);
// The request body of one batch, as the collector format wants it.
std::string batch_body(const std::vector<QueuedEvent>& events, CollectorFormat format);

struct UploaderStats {
    uint64_t batches_sent = 0, events_sent = 0, failures = 0;
    std::string last_error;
};

class Uploader {
public:
    // A collector says "ok" or why not: anything longer is cut off there.
    static constexpr size_t k_max_answer_bytes = 64 * 1024;

    // Nothing starts when the options are unusable (no URL, a bad table name); `error` says why.
    Uploader(EventQueue& queue, CollectorOptions options);
    ~Uploader();
    Uploader(const Uploader&) = delete;
    Uploader& operator=(const Uploader&) = delete;

    bool start(std::string& error);
    void stop();
    // Wakes the thread (the queue calls it after each commit).
    void notify();
    UploaderStats stats() const;
    // Waits until nothing is pending or `timeout_s` passed; true when nothing is pending.
    bool wait_idle(double timeout_s);

private:
    void run();
    bool send(const std::vector<QueuedEvent>& batch, std::string& error);
    // ClickHouse said the table or its database does not exist: the uploader makes them (the
    // statements of clickhouse_schema) and sends the batch again.
    static bool missing_table(const service_support::HttpResponse& response);
    bool create_table(std::string& error);

    EventQueue& queue_;
    CollectorOptions options_;
    std::string url_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool stopping_ = false, woken_ = false;
    std::atomic<bool> cancel_{false};
    UploaderStats stats_;
    std::thread thread_;
};

}  // namespace pkg::analytics
