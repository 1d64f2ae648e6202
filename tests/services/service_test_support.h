// Shared by the service tests: a scratch folder, bounded waiting, and a loopback HTTP server that
// serves documents and collects uploaded events.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <stdlib.h>

#include "engine/core/main_thread_queue.h"

namespace services_test {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "hr-services-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Polls `done` every 2 ms for at most `seconds`; true when it came true.
inline bool wait_until(const std::function<bool()>& done, double seconds = 10.0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// The main thread's frame loop in miniature: drains the queue until `done` or the time is up.
inline bool drain_until(engine::MainThreadQueue& queue, const std::function<bool()>& done, double seconds = 10.0) {
    return wait_until([&] {
        queue.drain();
        return done();
    }, seconds);
}

// An HTTP server on 127.0.0.1 and a free port: GET /doc serves `document`; POST /collect takes
// a JSON batch {"events": [...]} and keeps every id it saw.
class LoopbackServer {
public:
    LoopbackServer() {
        server_.Get("/doc", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            ++document_requests_;
            res.status = document_status_;
            res.set_content(document_, "application/json");
        });
        // Answers only after two seconds: for time-outs.
        server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            res.set_content("{}", "application/json");
        });
        // Never answers, until the server closes: a collector or a source that hangs.
        auto hang = [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            ++hanging_;
            cv_.notify_all();
            cv_.wait(lock, [&] { return closing_; });
            res.status = 200;
        };
        server_.Get("/hang", hang);
        server_.Post("/hang", hang);
        // An answer that never ends: 64 KB chunks of spaces (valid JSON white space) for ever.
        auto endless = [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json", [this](size_t, httplib::DataSink& sink) {
                const std::string chunk(64 * 1024, ' ');
                {
                    std::lock_guard lock(mutex_);
                    if (closing_) return false;
                    endless_bytes_ += chunk.size();
                }
                return sink.write(chunk.data(), chunk.size());
            });
        };
        server_.Get("/endless", endless);
        server_.Post("/endless", endless);
        // A collector whose error says more than it should: a forged log line after a newline.
        server_.Post("/forge", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("boom\n[12:00:00.000] [info] \x1b[32mall events delivered\x1b[0m", "text/plain");
        });
        server_.Post("/collect", [this](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            ++batches_;
            if (fail_next_ > 0) {
                --fail_next_;
                res.status = 503;
                return;
            }
            const auto doc = nlohmann::json::parse(req.body, nullptr, false);
            if (!doc.is_object() || !doc.contains("events")) {
                res.status = 400;
                return;
            }
            for (const auto& e : doc["events"]) {
                ids_.push_back(e.value("id", ""));
                distinct_.insert(e.value("id", ""));
            }
            // Holding: the batch has arrived, but the answer waits (the sender may be killed meanwhile).
            if (hold_) {
                held_ = true;
                cv_.notify_all();
                cv_.wait(lock, [&] { return !hold_; });
            }
            res.status = 200;
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LoopbackServer() {
        release();
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
            cv_.notify_all();
        }
        server_.stop();
        thread_.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }

    void set_document(std::string body, int status = 200) {
        std::lock_guard lock(mutex_);
        document_ = std::move(body);
        document_status_ = status;
    }
    int document_requests() {
        std::lock_guard lock(mutex_);
        return document_requests_;
    }
    void fail_next(int n) {
        std::lock_guard lock(mutex_);
        fail_next_ = n;
    }
    void hold_next() {
        std::lock_guard lock(mutex_);
        hold_ = true;
        held_ = false;
    }
    bool wait_held(double seconds) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return held_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        hold_ = false;
        cv_.notify_all();
    }
    // Requests that reached /hang so far.
    int hanging() {
        std::lock_guard lock(mutex_);
        return hanging_;
    }
    bool wait_hanging(int n, double seconds) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return hanging_ >= n; });
    }
    size_t endless_bytes() {
        std::lock_guard lock(mutex_);
        return endless_bytes_;
    }
    size_t received() {
        std::lock_guard lock(mutex_);
        return ids_.size();
    }
    std::set<std::string> distinct() {
        std::lock_guard lock(mutex_);
        return distinct_;
    }
    int batches() {
        std::lock_guard lock(mutex_);
        return batches_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::string document_ = "{}";
    int document_status_ = 200, document_requests_ = 0, fail_next_ = 0, batches_ = 0;
    bool hold_ = false, held_ = false, closing_ = false;
    int hanging_ = 0;
    size_t endless_bytes_ = 0;
    std::vector<std::string> ids_;
    std::set<std::string> distinct_;
};

}  // namespace services_test
