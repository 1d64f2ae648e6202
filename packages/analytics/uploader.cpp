// The uploader's loop: take the oldest pending batch, send it, mark it on a 2xx, else wait and retry.
#include "packages/analytics/uploader.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <cctype>

#include <spdlog/spdlog.h>

#include "engine/core/outside_input.h"
#include "packages/analytics/schema.h"
#include "packages/service_support/http_client.h"

namespace pkg::analytics {

// Moves events from the durable queue to an HTTP collector on a background thread. start() checks
// the options and builds url_ before it creates the thread; run() then loops over pending batches,
// with batch_body() shaping each one and send() posting it. Events are marked only after a
// successful answer, so one may arrive twice but is not skipped. mutex_ guards the stop and wake
// flags and the statistics, and is released during queue and network work. stop() and notify()
// reach the loop through the condition variable.
bool parse_collector_format(const std::string& text, CollectorFormat& out) {
    if (text == "json") out = CollectorFormat::json;
    else if (text == "clickhouse") out = CollectorFormat::clickhouse;
    else return false;
    return true;
}

bool valid_table_name(const std::string& name) {
    auto plain = [](const std::string& part) {
        // The cast matters: the character tests are undefined for a negative char, which a
        // non-ASCII byte can be.
        if (part.empty() || part.size() > 64 || std::isdigit(static_cast<unsigned char>(part[0]))) return false;
        return std::all_of(part.begin(), part.end(),
                           [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
    };
    const size_t dot = name.find('.');
    if (dot == std::string::npos) return plain(name);
    // Splitting at the first dot leaves a second one inside the last part, where it fails the
    // character test: "a.b" passes, while "a.b.c", ".b" and "a." do not.
    return plain(name.substr(0, dot)) && plain(name.substr(dot + 1));
}

std::string batch_body(const std::vector<QueuedEvent>& events, CollectorFormat format) {
    // The parameters go in as JSON text, to fit the table's String column: {"a":1} is sent as a
    // quoted string.
    auto row = [](const QueuedEvent& e) {
        return nlohmann::json{{"id", e.id},
                              {"time_ms", e.time_ms},
                              {"sink", e.sink},
                              {"name", e.name},
                              {"params", e.params.dump()},
                              {"install_id", e.identity.install_id},
                              {"session_id", e.identity.session_id},
                              {"game_version", e.identity.game_version}};
    };
    if (format == CollectorFormat::clickhouse) {
        std::string body;
        // dump() without an indent escapes line breaks inside strings, so each event stays on one
        // line, as JSONEachRow expects.
        for (const QueuedEvent& e : events) body += row(e).dump() + "\n";
        return body;
    }
    nlohmann::json list = nlohmann::json::array();
    for (const QueuedEvent& e : events) {
        nlohmann::json r = row(e);
        r["params"] = e.params;  // a JSON collector gets the parameters as an object
        list.push_back(std::move(r));
    }
    return nlohmann::json{{"events", std::move(list)}}.dump();
}

// The queue is held by reference and must outlive the uploader, whose thread reads and marks
// events in it.
Uploader::Uploader(EventQueue& queue, CollectorOptions options) : queue_(queue), options_(std::move(options)) {}

// Joins the thread before the members it uses are destroyed; destroying a joinable std::thread
// would end the program.
Uploader::~Uploader() { stop(); }

bool Uploader::start(std::string& error) {
    if (options_.url.empty()) {
        error = "no collector URL";
        return false;
    }
    if (!service_support::is_http_url(options_.url)) {
        error = "the collector URL must be http or https: " + service_support::redact_url(options_.url);
        return false;
    }
    url_ = options_.url;
    if (options_.format == CollectorFormat::clickhouse) {
        // The table name is the only text that goes into the query, and only once it is known to
        // be a plain name: nothing from outside can change what the query does.
        if (!valid_table_name(options_.table)) {
            error = "not a table name: \"" + options_.table + "\"";
            return false;
        }
        // The INSERT travels in the URL and the rows in the body. A URL without "?" gets
        // "?query=...", one that already has parameters gets "&query=...".
        const std::string query = "INSERT INTO " + options_.table + " FORMAT JSONEachRow";
        // A table made before events carried install, session and version takes the rows still.
        url_ += (url_.find('?') == std::string::npos ? "?" : "&") + std::string("query=") +
                service_support::url_encode(query) + "&input_format_skip_unknown_fields=1";
    }
    // Assigning over a joinable std::thread would end the program, so a repeated call keeps the
    // running one.
    if (thread_.joinable()) return true;
    thread_ = std::thread([this] { run(); });
    return true;
}

void Uploader::stop() {
    {
        // Setting the flag under the mutex keeps run() from missing it between testing its
        // condition and going to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cancel_.store(true);  // a batch in flight is cut off and stays pending for the next start
    cv_.notify_all();
    // The mutex is already released here: run() has to take it again to see the flag, so joining
    // while holding it would deadlock.
    if (thread_.joinable()) thread_.join();
}

void Uploader::notify() {
    {
        std::lock_guard lock(mutex_);
        // The flag remembers a wake that comes while run() is busy; the notification alone would
        // be lost.
        woken_ = true;
    }
    cv_.notify_all();
}

UploaderStats Uploader::stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

// Polls the queue every 20 ms, so it sees events as done once they are marked, not merely sent. A
// timeout of zero or less makes a single check.
bool Uploader::wait_idle(double timeout_s) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int64_t>(timeout_s * 1000));
    while (std::chrono::steady_clock::now() < until) {
        if (queue_.pending_count() == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look catches a batch marked during the final sleep.
    return queue_.pending_count() == 0;
}

bool Uploader::send(const std::vector<QueuedEvent>& batch, std::string& error) {
    service_support::HttpRequest request;
    request.method = "POST";
    request.url = url_;
    request.timeout_s = options_.timeout_s;
    request.body = batch_body(batch, options_.format);
    request.max_response_bytes = k_max_answer_bytes;
    request.cancel = &cancel_;
    request.headers = {options_.format == CollectorFormat::json ? "Content-Type: application/json"
                                                                 : "Content-Type: text/plain; charset=utf-8"};
    service_support::HttpResponse response = service_support::http_request(request);
    // Only a missing table leads to creation and a second post of the same request, once per call;
    // other failures go back to run() for its back-off.
    if (!response.ok() && options_.format == CollectorFormat::clickhouse && missing_table(response) &&
        create_table(error)) {
        response = service_support::http_request(request);
    }
    if (response.ok()) return true;
    // The collector's own words go to the log: one printable line, however long or strange.
    error = engine::printable(response.error);
    if (!response.body.empty() && !response.too_large) error += ": " + engine::printable(response.body, 200);
    return false;
}

bool Uploader::missing_table(const service_support::HttpResponse& response) {
    // ClickHouse's codes for a table (60) or database (81) that does not exist.
    const std::string& b = response.body;
    // rfind with position 0 tests only the start of the body, and the dot after the number keeps
    // "Code: 60." from matching a longer code such as 607.
    return b.find("UNKNOWN_TABLE") != std::string::npos || b.find("UNKNOWN_DATABASE") != std::string::npos ||
           b.rfind("Code: 60.", 0) == 0 || b.rfind("Code: 81.", 0) == 0;
}

bool Uploader::create_table(std::string& error) {
    spdlog::info("analytics: the collector has no table {}; creating it", options_.table);
    // Order matters: for "db.events" the database statement comes before the table that needs it.
    // Both say IF NOT EXISTS, so repeating them after a partial failure, or alongside another
    // client, does no harm.
    for (const std::string& statement : clickhouse_schema(options_.table)) {
        service_support::HttpRequest request;
        request.method = "POST";
        // Uses the plain collector URL, because url_ already carries the INSERT query.
        request.url = options_.url;
        request.timeout_s = options_.timeout_s;
        request.body = statement;
        request.headers = {"Content-Type: text/plain; charset=utf-8"};
        const service_support::HttpResponse response = service_support::http_request(request);
        if (!response.ok()) {
            error = "cannot create the table " + options_.table + ": " + response.error;
            if (!response.body.empty()) error += ": " + response.body.substr(0, 200);
            return false;
        }
    }
    return true;
}

void Uploader::run() {
    std::mt19937 jitter(std::random_device{}());
    double backoff = options_.backoff_initial_s;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Released for the queue and the network, so stop(), notify() and stats() need not wait
        // for a slow request. Both branches below take it again before stopping_ is read.
        lock.unlock();
        const std::vector<QueuedEvent> batch = queue_.pending(options_.batch_size);
        double wait_s = options_.idle_poll_s;
        if (!batch.empty()) {
            std::string error;
            if (send(batch, error)) {
                // Marking must follow the successful send: an exit between the two sends the batch
                // again under the same ids, while the reverse order could lose it.
                queue_.mark_uploaded(batch);
                backoff = options_.backoff_initial_s;
                wait_s = 0.0;  // more may be waiting
                lock.lock();
                ++stats_.batches_sent;
                stats_.events_sent += batch.size();
            } else {
                // Exponential back-off with jitter, so many games do not retry in step.
                wait_s = backoff * std::uniform_real_distribution<double>(0.8, 1.2)(jitter);
                // Doubled after the wait is chosen: with an initial 2 s and a maximum of 30 s the
                // base waits are 2, 4, 8, 16, 30. Jitter comes after the cap, so a 30 s base can
                // wait up to 36 s.
                backoff = std::min(options_.backoff_max_s, backoff * 2.0);
                lock.lock();
                // Logs the first failure and each change of message, so a long outage with one
                // cause does not fill the log. The counter rises either way, as it is evaluated
                // first.
                if (stats_.failures++ == 0 || stats_.last_error != error)
                    spdlog::warn("analytics upload failed ({}); retrying in {:.1f} s", error, wait_s);
                stats_.last_error = error;
            }
        } else {
            lock.lock();
        }
        if (stopping_) break;
        if (wait_s > 0.0) {
            // A wake ends only the idle wait. After a failure the batch is not empty, so new
            // events cannot cut the back-off short, but stop() can.
            cv_.wait_for(lock, std::chrono::duration<double>(wait_s), [&] { return stopping_ || (woken_ && batch.empty()); });
        }
        // Clearing it here loses nothing, since the next round reads the queue afresh.
        woken_ = false;
    }
}

}  // namespace pkg::analytics
