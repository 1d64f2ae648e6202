// Event names and parameters of the sinks, as they land in the queue and at the collector.
#include "packages/analytics/sinks.h"

#include <spdlog/spdlog.h>

namespace pkg::analytics {

// Turns the game's calls into an event name and a JSON parameter object, then passes them through
// record_event, which writes the journal first and hands the event to the queue second.
// StandardEvents varies only the name and key, while Progression sends its events through send()
// under the one name "progression". The journal may be null; the queue is held by reference and
// must outlive both classes.
std::string record_event(EventQueue& queue, service_support::EventJournal* journal, const std::string& sink,
                         const std::string& name, nlohmann::json params) {
    if (journal) {
        // The journal gets a copy: the added "sink" key stays out of the queued parameters, and
        // params itself is still needed for the move below.
        nlohmann::json j = params;
        j["sink"] = sink;
        journal->record("analytics", name, std::move(j));
    }
    return queue.enqueue(sink, name, std::move(params));
}

void StandardEvents::custom_event(const std::string& name, const std::map<std::string, nlohmann::json>& parameters) {
    // Starting from an object stores an empty map as {} rather than as JSON null.
    nlohmann::json params = nlohmann::json::object();
    for (const auto& [k, v] : parameters) params[k] = v;
    record_event(queue_, journal_, sink_standard, name, std::move(params));
}

void StandardEvents::level_start(const std::string& level_name) {
    record_event(queue_, journal_, sink_standard, "level_start", {{"level_name", level_name}});
}
// Both overloads share the event name and differ in the key: level_start(3) stores level_index 3,
// level_start("3") stores level_name "3".
void StandardEvents::level_start(int level_index) {
    record_event(queue_, journal_, sink_standard, "level_start", {{"level_index", level_index}});
}
void StandardEvents::level_complete(const std::string& level_name) {
    record_event(queue_, journal_, sink_standard, "level_complete", {{"level_name", level_name}});
}
void StandardEvents::level_complete(int level_index) {
    record_event(queue_, journal_, sink_standard, "level_complete", {{"level_index", level_index}});
}
void StandardEvents::level_fail(const std::string& level_name) {
    record_event(queue_, journal_, sink_standard, "level_fail", {{"level_name", level_name}});
}
void StandardEvents::level_fail(int level_index) {
    record_event(queue_, journal_, sink_standard, "level_fail", {{"level_index", level_index}});
}

const char* to_string(ProgressionStatus status) {
    switch (status) {
    case ProgressionStatus::start: return "start";
    case ProgressionStatus::complete: return "complete";
    case ProgressionStatus::fail: return "fail";
    }
    // Reached by a value cast from outside the enum: 7 gives "undefined", while send() still
    // stores 7 as status_code.
    return "undefined";
}

void Progression::initialize() {
    if (journal_) journal_->record("analytics", "progression.initialize", {{"sink", sink_progression}});
    // The flag only silences the warning in send(); no event is held back for it.
    initialized_ = true;
}

void Progression::add_progression_event(ProgressionStatus status, const std::string& progression) {
    send(status, progression, nullptr);
}

void Progression::add_progression_event(ProgressionStatus status, const std::string& progression, int score) {
    // The address of a by-value argument is enough here, since send() copies the number before it
    // returns.
    send(status, progression, &score);
}

void Progression::send(ProgressionStatus status, const std::string& progression, const int* score) {
    if (!initialized_ && !warned_early_) {
        warned_early_ = true;
        spdlog::warn("progression analytics: an event before start-up (kept)");
    }
    nlohmann::json params{{"status", to_string(status)}, {"status_code", static_cast<int>(status)},
                          {"progression", progression}};
    // Null means no score was given, so a score of 0 is still written.
    if (score) params["score"] = *score;
    record_event(queue_, journal_, sink_progression, "progression", std::move(params));
}

}  // namespace pkg::analytics
