// Beacon's worker does the slow parts (dependency check, server fetches, saving its state); the
// caller only gets tasks back.
#include "packages/beacon/beacon.h"

#include <spdlog/spdlog.h>

#include "engine/core/outside_input.h"
#include "packages/analytics/sinks.h"
#include "packages/service_support/files.h"
#include "packages/service_support/source_fetch.h"

namespace pkg::beacon {

namespace {

// Runs Beacon's dependency check, remote configuration and event logging. Each asynchronous call
// makes a Task, posts the work to the worker and returns at once; the worker later completes or
// faults the task. Server values pass through stages: a fetch checks them and stores them in
// fetched_, activation copies them to active_, and get_value looks in active_ before defaults_.
// RemoteConfig's mutex_ guards these maps, the fetch times and info_, and the state file carries
// the fetched and active values and the fetch times over to the next run.
int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
// Times are stored and compared as whole milliseconds since the epoch, so a default SystemTime{}
// corresponds to 0, which this code reads as "no successful fetch yet".
SystemTime from_ms(int64_t ms) { return SystemTime{} + std::chrono::milliseconds(ms); }
int64_t to_ms(SystemTime t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// Searched in both directions, by to_string and parse_dependency_status, so a new status needs
// just one row here.
const std::pair<DependencyStatus, const char*> k_status_names[] = {
    {DependencyStatus::available, "Available"},
    {DependencyStatus::unavailable_disabled, "UnavailableDisabled"},
    {DependencyStatus::unavailable_invalid, "UnavailableInvalid"},
    {DependencyStatus::unavailable_missing_permission, "UnavailableMissingPermission"},
    {DependencyStatus::unavailable_updating, "UnavailableUpdating"},
    {DependencyStatus::unavailable_other, "UnavailableOther"},
};

// A remote config document: one object of keys to booleans, numbers or strings.
bool parse_config(const std::string& text, std::map<std::string, nlohmann::json>& out, std::string& error) {
    // The false turns exceptions off: bad JSON comes back as a discarded value, tested on the next
    // line.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "not a JSON object of keys";
        return false;
    }
    std::map<std::string, nlohmann::json> values;
    for (const auto& [k, v] : doc.items()) {
        if (!v.is_boolean() && !v.is_number() && !v.is_string()) {
            error = "\"" + k + "\": a value must be a bool, a number or a string";
            return false;
        }
        values[k] = v;
    }
    // Assigned only once every value has passed, so a rejected document leaves the caller's map as
    // it was.
    out = std::move(values);
    return true;
}

}  // namespace

const char* to_string(DependencyStatus status) {
    for (const auto& [s, name] : k_status_names)
        if (s == status) return name;
    return "UnavailableOther";
}

// The match is exact, including case; on false, out is not touched.
bool parse_dependency_status(const std::string& text, DependencyStatus& out) {
    for (const auto& [s, name] : k_status_names)
        if (text == name) {
            out = s;
            return true;
        }
    return false;
}

std::string ConfigValue::string_value() const {
    // A string is returned bare, since dump() would put quotes around it. Other values get their
    // JSON text, so true gives "true" and 3 gives "3", while null (an unknown key) gives an empty
    // string instead of "null".
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "";
    return value.dump();
}

// ---- Platform ----

Platform::Platform(Options options, engine::MainThreadQueue& main_queue, analytics::EventQueue* events,
                   service_support::EventJournal* journal)
    : options_(std::move(options)), main_queue_(main_queue), events_(events), journal_(journal),
      remote_config_(new RemoteConfig(*this)), analytics_(new Analytics(*this)),
      worker_(std::make_unique<service_support::Worker>("beacon")) {
    // Read before the constructor returns and before any task is posted, so get_value can serve
    // the last activated values straight away.
    remote_config_->load();
}

Platform::~Platform() {
    // Raised before the stop: a fetch in flight watches this flag, and without it the join could
    // last as long as the fetch timeout.
    closing_.store(true);
    worker_->stop();  // joined first: its tasks still reach worker_
    worker_.reset();
}

void Platform::set_dependency_result(DependencyStatus status) {
    std::lock_guard lock(options_mutex_);
    options_.dependency_result = status;
}

Task<DependencyStatus> Platform::check_and_fix_dependencies_async() {
    Task<DependencyStatus> task = make_task<DependencyStatus>();
    if (journal_) journal_->record("remote", "beacon.check_dependencies");
    double after = 0;
    {
        std::lock_guard lock(options_mutex_);
        after = options_.dependency_check_s;
    }
    // The delay is read when the check starts but the result only when it ends, so a
    // set_dependency_result made during the wait still decides this check.
    worker_->post_after(after, [this, task] {
        DependencyStatus status;
        {
            std::lock_guard lock(options_mutex_);
            status = options_.dependency_result;
        }
        if (journal_) journal_->record("remote", "beacon.dependencies", {{"status", to_string(status)}});
        task.complete(status);
    });
    return task;
}

// ---- remote config ----

void RemoteConfig::load() {
    const auto& file = platform_.options_.state_file;
    // No file is the normal first run, so there is no warning.
    if (file.empty() || !std::filesystem::exists(file)) return;
    std::string text, error;
    nlohmann::json doc;
    // If the read fails, doc stays null, and if the parse fails it is discarded; the is_object
    // test below catches both.
    if (service_support::read_file(file, text, error)) doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_object()) {
        spdlog::warn("Beacon: its saved state {} is unreadable ({}); starting without it", engine::printable(file.string()),
                     engine::printable(error.empty() ? "not a JSON object" : error));
        return;
    }
    // Puts a saved map through parse_config again, so that it meets the same type rules as a
    // fetched document. A missing or bad section leaves its map empty without spoiling the other
    // one.
    auto values = [&](const char* key, std::map<std::string, nlohmann::json>& out) {
        if (!doc.contains(key) || !doc[key].is_object()) return;
        std::string e;
        parse_config(doc[key].dump(), out, e);
    };
    std::lock_guard lock(mutex_);
    values("fetched", fetched_);
    values("active", active_);
    fetched_pending_ = doc.value("fetched_pending", false);
    if (doc.contains("fetch_time_ms") && doc["fetch_time_ms"].is_number_integer()) {
        info_.fetch_time = from_ms(doc["fetch_time_ms"].get<int64_t>());
        info_.last_fetch_status = LastFetchStatus::success;
    }
    if (doc.contains("server_fetches_ms") && doc["server_fetches_ms"].is_array())
        for (const auto& t : doc["server_fetches_ms"])
            if (t.is_number_integer()) server_fetches_ms_.push_back(t.get<int64_t>());
}

// The caller must hold mutex_. The defaults are not written, so the application has to set them
// again on each run.
void RemoteConfig::save_locked() const {
    const auto& file = platform_.options_.state_file;
    if (file.empty()) return;
    nlohmann::json doc{{"fetched", fetched_}, {"active", active_}, {"fetched_pending", fetched_pending_},
                       {"server_fetches_ms", server_fetches_ms_}};
    // Left out until a fetch has succeeded, so that load() does not take the epoch for a real
    // fetch time.
    if (info_.fetch_time != SystemTime{}) doc["fetch_time_ms"] = to_ms(info_.fetch_time);
    std::string error;
    if (!service_support::write_file_atomically(file, doc.dump(), error)) spdlog::warn("Beacon: cannot save its state: {}", error);
}

Task<Nothing> RemoteConfig::set_defaults_async(const std::map<std::string, nlohmann::json>& defaults) {
    Task<Nothing> task = platform_.make_task<Nothing>();
    if (platform_.journal_) platform_.journal_->record("remote", "beacon.set_defaults", {{"keys", defaults.size()}});
    platform_.worker_->post([this, task, defaults] {
        {
            std::lock_guard lock(mutex_);
            // Replaces the whole set: a key absent from the new defaults is gone, not merged.
            defaults_ = defaults;
        }
        task.complete({});
    });
    return task;
}

Task<Nothing> RemoteConfig::fetch_async(std::chrono::seconds cache_expiration) {
    Task<Nothing> task = platform_.make_task<Nothing>();
    {
        std::lock_guard lock(mutex_);
        // Set before the work is posted, so info() shows pending as soon as this call returns.
        info_.last_fetch_status = LastFetchStatus::pending;
    }
    if (platform_.journal_)
        platform_.journal_->record("remote", "beacon.fetch", {{"cache_expiration_s", cache_expiration.count()}});
    platform_.worker_->post([this, task, cache_expiration] {
        const Options& o = platform_.options_;
        const int64_t now = now_ms();
        // Called with mutex_ released and after info_ is updated, so a continuation that calls
        // info() finds the outcome of this fetch.
        auto finish = [&](const char* outcome, bool ok, const std::string& error) {
            if (platform_.journal_) platform_.journal_->record("remote", "beacon.fetch_completed", {{"outcome", outcome}});
            if (ok)
                task.complete({});
            else
                task.fault(error);
        };
        std::unique_lock lock(mutex_);
        const int64_t age = now - to_ms(info_.fetch_time);
        // With an expiration of 600 s, a fetch 200 s old (200000 < 600000 ms) completes here
        // without a server request and without counting towards the throttle. An expiration of
        // zero skips the cache.
        if (cache_expiration.count() > 0 && info_.fetch_time != SystemTime{} && age < cache_expiration.count() * 1000) {
            info_.last_fetch_status = LastFetchStatus::success;
            lock.unlock();
            finish("cached", true, {});
            return;
        }
        // Fetch times are appended in order, so the oldest is in front and dropping from there
        // leaves those inside the window. The default 3600 s gives 3600000 ms.
        const int64_t window_ms = static_cast<int64_t>(o.throttle_window_s * 1000.0);
        while (!server_fetches_ms_.empty() && server_fetches_ms_.front() <= now - window_ms) server_fetches_ms_.pop_front();
        // The max lets one fetch through even when the option is zero or negative, and also
        // guarantees that the deque is not empty when front() is read below.
        if (static_cast<int>(server_fetches_ms_.size()) >= std::max(1, o.fetches_per_window)) {
            info_.last_fetch_status = LastFetchStatus::failure;
            info_.last_fetch_failure_reason = FetchFailureReason::throttled;
            // The next slot opens when the oldest counted fetch leaves the window: with the front
            // at 1000 ms and a window of 3600000 ms, that is 3601000 ms.
            info_.throttled_end_time = from_ms(server_fetches_ms_.front() + window_ms);
            save_locked();
            lock.unlock();
            finish("throttled", false, "fetch throttled");
            return;
        }
        // Counted and saved before the request goes out, so failed fetches use up the allowance
        // too and a restart does not reset it.
        server_fetches_ms_.push_back(now);
        save_locked();
        // The lock is not held during the transfer; otherwise get_value and info() on the main
        // thread would block until the server answered or the timeout passed.
        lock.unlock();

        const service_support::SourceResult got =
            service_support::fetch_source(o.config_source, o.timeout_s, &platform_.closing_);
        std::map<std::string, nlohmann::json> values;
        std::string error = got.error;
        const bool ok = got.ok && parse_config(got.body, values, error);
        // The reason travels to the caller's log: the source's own words, made printable.
        if (!ok) error = engine::printable(error);
        lock.lock();
        if (ok) {
            // Only fetched_ changes here. Readers keep seeing active_ until activate_async, so
            // values do not shift under a running game.
            fetched_ = std::move(values);
            fetched_pending_ = true;
            info_.last_fetch_status = LastFetchStatus::success;
            info_.fetch_time = from_ms(now);
        } else {
            // The earlier fetched_ and fetch_time stay, so a failure does not discard the last
            // good document or its cache age.
            info_.last_fetch_status = LastFetchStatus::failure;
            info_.last_fetch_failure_reason = FetchFailureReason::error;
        }
        save_locked();
        lock.unlock();
        finish(ok ? "success" : "error", ok, error);
    });
    return task;
}

Task<bool> RemoteConfig::activate_async() {
    Task<bool> task = platform_.make_task<bool>();
    platform_.worker_->post([this, task] {
        bool activated = false;
        {
            std::lock_guard lock(mutex_);
            if (fetched_pending_) {
                // The whole map is replaced, so a key the server has dropped falls back to its
                // default. Clearing the flag makes a second activation without a new fetch return
                // false.
                active_ = fetched_;
                fetched_pending_ = false;
                activated = true;
                save_locked();
            }
        }
        if (platform_.journal_) platform_.journal_->record("remote", "beacon.activate", {{"activated", activated}});
        task.complete(activated);
    });
    return task;
}

ConfigInfo RemoteConfig::info() const {
    std::lock_guard lock(mutex_);
    return info_;
}

ConfigValue RemoteConfig::get_value(const std::string& key) const {
    std::lock_guard lock(mutex_);
    // A remote value wins over a default for the same key. An unknown key yields a null value
    // marked static_value, which the typed getters turn into false, 0 or an empty string.
    if (auto it = active_.find(key); it != active_.end()) return {it->second, ValueSource::remote_value};
    if (auto it = defaults_.find(key); it != defaults_.end()) return {it->second, ValueSource::default_value};
    return {};
}

std::vector<std::string> RemoteConfig::keys() const {
    std::lock_guard lock(mutex_);
    // The map serves as an ordered set: a key that has both a default and an active value is
    // listed once, and the result is sorted.
    std::map<std::string, bool> all;
    for (const auto& [k, v] : defaults_) all[k] = true;
    for (const auto& [k, v] : active_) all[k] = true;
    std::vector<std::string> out;
    for (const auto& [k, v] : all) out.push_back(k);
    return out;
}

// ---- analytics ----

void Analytics::log_event(const std::string& name) {
    // With a queue, the event goes through record_event, which is also given the journal; without
    // one it is just journalled, and with neither it is dropped.
    if (platform_.events_)
        analytics::record_event(*platform_.events_, platform_.journal_, analytics::sink_beacon, name, {});
    else if (platform_.journal_)
        platform_.journal_->record("analytics", name, {{"sink", analytics::sink_beacon}});
}

}  // namespace pkg::beacon
