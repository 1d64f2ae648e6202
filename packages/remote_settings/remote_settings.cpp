// Fetch, check, cache, hand over: the document's life from its source to the getters.
#include "packages/remote_settings/remote_settings.h"

#include <cmath>
#include <limits>

#include <spdlog/spdlog.h>

#include "engine/core/outside_input.h"
#include "packages/service_support/files.h"
#include "packages/service_support/http_client.h"
#include "packages/service_support/source_fetch.h"

namespace pkg::remote_settings {

namespace {

// Loads typed settings from a defaults file, a cache and a remote source, and serves them by key.
// start() builds the first values from the defaults overlaid with the cache, then creates a worker
// that fetches, checks each document against the defaults' types and caches accepted ones. Results
// go through the main-thread queue, where deliver's closure replaces values_ and raises
// update_completed_. defaults_ must stay unchanged once the worker exists, because the worker
// reads it without a lock.
enum class Kind { boolean, integer, real, text, other };

Kind kind_of(const nlohmann::json& v) {
    if (v.is_boolean()) return Kind::boolean;
    if (v.is_number_integer()) return Kind::integer;
    if (v.is_number_float()) return Kind::real;
    if (v.is_string()) return Kind::text;
    return Kind::other;
}

}  // namespace

// With typed_as null just the JSON shape is checked, as for the defaults themselves. Keys that
// typed_as does not know are accepted with any simple type.
bool parse_document(const std::string& text, const Values* typed_as, Values& out, std::string& error) {
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    if (!doc.is_object()) {
        error = "not an object of keys";
        return false;
    }
    Values values;
    for (const auto& [key, value] : doc.items()) {
        const Kind kind = kind_of(value);
        if (kind == Kind::other) {
            error = "\"" + key + "\": a value must be a bool, a number or a string";
            return false;
        }
        if (typed_as) {
            if (auto it = typed_as->find(key); it != typed_as->end()) {
                const Kind want = kind_of(it->second);
                // A whole number fits a real default, since JSON writers often drop the fraction:
                // 3 is accepted where the default is 2.5, but 2.5 is refused where it is 3.
                const bool fits = kind == want || (want == Kind::real && kind == Kind::integer);
                if (!fits) {
                    error = "\"" + key + "\": wrong type (" + std::string(value.type_name()) + " where the default is " +
                            it->second.type_name() + ")";
                    return false;
                }
            }
        }
        values[key] = value;
    }
    // All or nothing: one bad value rejects the document and leaves out unchanged.
    out = std::move(values);
    return true;
}

Service::Service(Options options, engine::MainThreadQueue& main_queue, service_support::EventJournal* journal)
    : options_(std::move(options)), main_queue_(main_queue), journal_(journal) {}

Service::~Service() {
    if (worker_) worker_->stop();  // joins the thread before anything it uses goes
    worker_.reset();
    // Deliveries still waiting in the main-thread queue hold a weak reference to this and do
    // nothing once it has expired.
    alive_.reset();
}

void Service::start() {
    if (worker_) {  // started already: the worker reads the defaults, which stay as they are
        fetch_now();
        return;
    }
    std::string text, error;
    if (!options_.defaults_file.empty()) {
        // Unusable defaults are logged and leave defaults_ empty; the service still starts, and
        // then nothing constrains the types of fetched values.
        if (!service_support::read_file(options_.defaults_file, text, error) || !parse_document(text, nullptr, defaults_, error))
            spdlog::error("remote settings: the defaults {} are unusable: {}",
                          engine::printable(options_.defaults_file.string()), engine::printable(error));
    }
    values_ = defaults_;
    if (!options_.cache_file.empty() && std::filesystem::exists(options_.cache_file)) {
        Values cached;
        // The cache is checked against the present defaults, as a key's type may have changed
        // since it was written.
        if (service_support::read_file(options_.cache_file, text, error) && parse_document(text, &defaults_, cached, error)) {
            for (auto& [k, v] : cached) values_[k] = v;
            spdlog::info("remote settings: serving the last fetched values ({} keys) until a fetch succeeds", cached.size());
        } else {
            spdlog::warn("remote settings: the cache {} is unusable ({}); serving the defaults",
                         engine::printable(options_.cache_file.string()), engine::printable(error));
        }
    }
    if (journal_) journal_->record("remote", "start", {{"source", engine::printable(service_support::redact_url(options_.source))}, {"keys", values_.size()}});
    // Created after defaults_ and values_ are filled, so the worker cannot see them half built.
    // Its existence also marks the service as started.
    worker_ = std::make_unique<service_support::Worker>("remote-settings");
    worker_->post([this] {
        fetch_on_worker();
        schedule_next();
    });
}

void Service::fetch_now() {
    // Does nothing before start(). The extra fetch leaves the periodic schedule as it is.
    if (worker_) worker_->post([this] { fetch_on_worker(); });
}

void Service::schedule_next() {
    if (options_.interval_s <= 0.0) return;
    // Re-armed after each fetch ends, so the interval runs from the end of one fetch to the start
    // of the next and slow fetches do not pile up.
    worker_->post_after(options_.interval_s, [this] {
        fetch_on_worker();
        schedule_next();
    });
}

void Service::fetch_on_worker() {
    const service_support::SourceResult got =
        service_support::fetch_source(options_.source, options_.timeout_s, worker_->cancel_flag());
    if (options_.source.empty()) {
        // Nothing configured: the embedded defaults are all there is, and that is a completed update.
        deliver(false, nullptr, 0);
        return;
    }
    if (!got.ok) {
        spdlog::warn("remote settings: fetch from {} failed: {}; the current values stay",
                     engine::printable(service_support::redact_url(options_.source)), engine::printable(got.error));
        // A failure is delivered too, with no values, so listeners waiting for an update hear that
        // it ended.
        deliver(false, nullptr, got.response_code);
        return;
    }
    auto fetched = std::make_shared<Values>();
    std::string error;
    // defaults_ is written only by start(), before the worker exists.
    if (!parse_document(got.body, &defaults_, *fetched, error)) {
        spdlog::error("remote settings: rejected the document from {}: {}; the current values stay",
                      engine::printable(service_support::redact_url(options_.source)), engine::printable(error));
        deliver(false, nullptr, got.response_code);
        return;
    }
    // The cache gets the body as received, and only after it passed the check, so a rejected
    // document cannot replace the last good one. A failed write is logged and the values are still
    // delivered.
    if (!options_.cache_file.empty()) {
        std::string write_error;
        if (!service_support::write_file_atomically(options_.cache_file, got.body, write_error))
            spdlog::warn("remote settings: cannot cache the document: {}", write_error);
    }
    deliver(true, std::move(fetched), got.response_code);
}

void Service::deliver(bool from_server, std::shared_ptr<Values> fetched, int response) {
    // Called on the worker, while the posted function runs later from the main-thread queue,
    // perhaps after this Service is gone; hence the expiry check before any member is used.
    std::weak_ptr<bool> alive = alive_;
    main_queue_.post([this, alive, from_server, fetched = std::move(fetched), response] {
        if (alive.expired()) return;
        bool changed = false;
        if (fetched) {
            // Built from the defaults, not from the current values, so a key the new document
            // leaves out returns to its default.
            Values next = defaults_;
            for (const auto& [k, v] : *fetched) next[k] = v;
            // Compares the merged result, so fetching the same document again reports no change.
            changed = next != values_;
            values_ = std::move(next);
        }
        ++updates_delivered_;
        if (journal_)
            journal_->record("remote", "update_completed",
                             {{"was_updated_from_server", from_server}, {"settings_changed", changed},
                              {"server_response", response}});
        // Raised after values_ is replaced, so a listener calling the getters reads the new
        // settings.
        update_completed_.raise(from_server, changed, response);
    });
}

bool Service::get_bool(const std::string& key, bool default_value) const {
    auto it = values_.find(key);
    // No conversion takes place: a stored 1 or "true" gives the caller's default.
    return it != values_.end() && it->second.is_boolean() ? it->second.get<bool>() : default_value;
}

int Service::get_int(const std::string& key, int default_value) const {
    auto it = values_.find(key);
    // A real such as 2.0 is not rounded or truncated; it gives the caller's default.
    if (it == values_.end() || !it->second.is_number_integer()) return default_value;
    const auto v = it->second.get<int64_t>();
    // Read as 64 bits first so that the range can be tested: 3000000000 does not fit a 32-bit int,
    // so the default is returned instead of a wrapped number.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return default_value;
    return static_cast<int>(v);
}

float Service::get_float(const std::string& key, float default_value) const {
    auto it = values_.find(key);
    // Integers are accepted as well, matching parse_document, which lets a whole number stand for
    // a real.
    return it != values_.end() && it->second.is_number() ? it->second.get<float>() : default_value;
}

std::string Service::get_string(const std::string& key, const std::string& default_value) const {
    auto it = values_.find(key);
    return it != values_.end() && it->second.is_string() ? it->second.get<std::string>() : default_value;
}

}  // namespace pkg::remote_settings
