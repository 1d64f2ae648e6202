// The remote settings service: keys with typed values (bool, int, float, string) that a studio can
// change without a new release. It serves the embedded defaults (content/config/remote_settings.json)
// overlaid with the last good document fetched from its source (an http(s) URL through libcurl, or
// a file). It fetches on its worker thread at start and then at an interval, keeps the last good
// document in the data folder so that an offline start serves the last known values, and rejects a
// malformed or wrongly typed document without changing what it holds.
//
// Threads: getters and subscribe_update_completed on the main thread. The update-completed event is
// raised on the main thread, through the engine's main-thread queue, after each fetch attempt.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/main_thread_queue.h"
#include "packages/service_support/event_journal.h"
#include "packages/service_support/signal.h"
#include "packages/service_support/worker.h"

namespace pkg::remote_settings {

using Values = std::map<std::string, nlohmann::json>;

struct Options {
    std::string source;                  // http(s) URL, file path or file:// URL; empty: defaults only
    std::filesystem::path defaults_file;  // the embedded default document
    std::filesystem::path cache_file;     // last good document; empty: no cache
    double interval_s = 3600.0;           // between fetches; <= 0: fetch at start only
    double timeout_s = 10.0;
};

inline constexpr const char* cache_file_name = "remote_settings.cache.json";

// A document is one JSON object of keys to booleans, numbers or strings. With `typed_as`, a key it
// also holds must keep its type there (a bool stays a bool; an int key takes no fraction). False
// with `error` naming the key when the document is malformed or wrongly typed.
bool parse_document(const std::string& text, const Values* typed_as, Values& out, std::string& error);

class Service {
public:
    using UpdateCompleted = service_support::Signal<bool /*was_updated_from_server*/, bool /*settings_changed*/,
                                             int /*server_response*/>;

    Service(Options options, engine::MainThreadQueue& main_queue, service_support::EventJournal* journal = nullptr);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Reads the defaults and the cache now (so the first frame sees them), then fetches on the worker.
    void start();
    // Another fetch now (the interval goes on).
    void fetch_now();

    bool get_bool(const std::string& key, bool default_value) const;
    int get_int(const std::string& key, int default_value) const;
    float get_float(const std::string& key, float default_value) const;
    std::string get_string(const std::string& key, const std::string& default_value) const;
    std::string get_string(const std::string& key) const { return get_string(key, std::string()); }
    bool has_key(const std::string& key) const { return values_.count(key) != 0; }
    const Values& values() const { return values_; }

    void subscribe_update_completed(UpdateCompleted::Handler handler) { update_completed_.subscribe(std::move(handler)); }
    // Fetch attempts whose event has been delivered (tests wait on it).
    int updates_delivered() const { return updates_delivered_; }

private:
    void fetch_on_worker();
    void schedule_next();
    void deliver(bool from_server, std::shared_ptr<Values> fetched, int response);

    Options options_;
    engine::MainThreadQueue& main_queue_;
    service_support::EventJournal* journal_;
    Values defaults_;
    Values values_;  // main thread only
    UpdateCompleted update_completed_;
    int updates_delivered_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // posted closures check it
    std::unique_ptr<service_support::Worker> worker_;
};

}  // namespace pkg::remote_settings
