// The Beacon service, a stand-in cloud app platform: the asynchronous dependency check, the default
// app, remote configuration (defaults, fetch with a cache expiration, activate, last-fetch
// information, real throttling of fetches) and analytics events by name.
//
// Threads: call it from the main thread. Task continuations added with continue_with run on
// Beacon's worker thread; continue_with_on_main_thread posts them to the main-thread queue.
#pragma once

#include <atomic>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/main_thread_queue.h"
#include "packages/analytics/event_queue.h"
#include "packages/beacon/task.h"
#include "packages/service_support/event_journal.h"
#include "packages/service_support/worker.h"

namespace pkg::beacon {

enum class DependencyStatus { available, unavailable_disabled, unavailable_invalid, unavailable_missing_permission,
                              unavailable_updating, unavailable_other };
const char* to_string(DependencyStatus status);
bool parse_dependency_status(const std::string& text, DependencyStatus& out);

enum class LastFetchStatus { success = 0, failure = 1, pending = 2 };
enum class FetchFailureReason { invalid = 0, throttled = 1, error = 2 };

using SystemTime = std::chrono::system_clock::time_point;

struct ConfigInfo {
    LastFetchStatus last_fetch_status = LastFetchStatus::failure;
    FetchFailureReason last_fetch_failure_reason = FetchFailureReason::invalid;  // no fetch yet
    SystemTime fetch_time{};           // of the last successful fetch
    SystemTime throttled_end_time{};  // fetches are refused until then
};

enum class ValueSource { static_value, default_value, remote_value };

struct ConfigValue {
    nlohmann::json value;  // null when the key is unknown
    ValueSource source = ValueSource::static_value;
    bool boolean_value() const { return value.is_boolean() ? value.get<bool>() : false; }
    int64_t long_value() const { return value.is_number() ? value.get<int64_t>() : 0; }
    double double_value() const { return value.is_number() ? value.get<double>() : 0.0; }
    std::string string_value() const;
};

struct Options {
    std::string config_source;            // http(s) URL or file of remote config; empty: no server
    std::filesystem::path state_file;     // fetched and active values, fetch history; empty: memory only
    double timeout_s = 10.0;
    int fetches_per_window = 5;           // throttling: at most this many fetches reach the server...
    double throttle_window_s = 3600.0;    // ...in any window of this length
    double dependency_check_s = 0.2;      // how long the check takes
    DependencyStatus dependency_result = DependencyStatus::available;
};

inline constexpr const char* state_file_name = "beacon_state.json";

class Platform;

class App {
public:
    const std::string& name() const { return name_; }

private:
    friend class Platform;
    std::string name_ = "[DEFAULT]";
};

class RemoteConfig {
public:
    Task<Nothing> set_defaults_async(const std::map<std::string, nlohmann::json>& defaults);
    // Fetched values wait for activate. A fetch younger than `cache_expiration` is served from the
    // cache without asking the server; a fetch beyond the throttle limit fails as throttled.
    Task<Nothing> fetch_async(std::chrono::seconds cache_expiration);
    // True when fetched values were activated (false: nothing new to activate).
    Task<bool> activate_async();
    ConfigInfo info() const;
    ConfigValue get_value(const std::string& key) const;
    std::vector<std::string> keys() const;

private:
    friend class Platform;
    explicit RemoteConfig(Platform& platform) : platform_(platform) {}
    void save_locked() const;
    void load();

    Platform& platform_;
    mutable std::mutex mutex_;
    std::map<std::string, nlohmann::json> defaults_, fetched_, active_;
    bool fetched_pending_ = false;  // fetched values not yet activated
    ConfigInfo info_;
    std::deque<int64_t> server_fetches_ms_;  // times of fetches that reached the server, in the window
};

class Analytics {
public:
    void log_event(const std::string& name);

private:
    friend class Platform;
    explicit Analytics(Platform& platform) : platform_(platform) {}
    Platform& platform_;
};

class Platform {
public:
    Platform(Options options, engine::MainThreadQueue& main_queue, analytics::EventQueue* events = nullptr,
             service_support::EventJournal* journal = nullptr);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    Task<DependencyStatus> check_and_fix_dependencies_async();
    App& default_app() { return app_; }
    RemoteConfig& remote_config() { return *remote_config_; }
    Analytics& analytics() { return *analytics_; }

    // Tests: how the next dependency check ends.
    void set_dependency_result(DependencyStatus status);
    engine::MainThreadQueue& main_queue() { return main_queue_; }

    // The game is closing: a fetch in flight ends now (its task faults), and later ones fail at
    // once, so waiting for Beacon's tasks does not wait for the network.
    void cancel_transfers() { closing_.store(true); }

private:
    friend class RemoteConfig;
    friend class Analytics;
    template <class T>
    Task<T> make_task() {
        service_support::Worker* w = worker_.get();
        return Task<T>::make([w](std::function<void()> fn) { w->post(std::move(fn)); });
    }

    Options options_;
    engine::MainThreadQueue& main_queue_;
    analytics::EventQueue* events_;
    service_support::EventJournal* journal_;
    App app_;
    std::mutex options_mutex_;
    std::atomic<bool> closing_{false};
    std::unique_ptr<RemoteConfig> remote_config_;
    std::unique_ptr<Analytics> analytics_;
    std::unique_ptr<service_support::Worker> worker_;
};

}  // namespace pkg::beacon
