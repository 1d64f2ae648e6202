// The two analytics sinks the game calls: the standard-events sink (level start, complete and fail
// by name or index; custom events with parameters) and the progression service (start-up;
// progression events with a status, a text and an optional score). Each call writes one event to
// the durable queue and to the "analytics" journal; neither waits for the disk or the network.
// Main thread (any thread works; the journal buffer is thread-safe).
#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "packages/analytics/event_queue.h"
#include "packages/service_support/event_journal.h"

namespace pkg::analytics {

// Sink names in the queue.
inline constexpr const char* sink_standard = "standard";
inline constexpr const char* sink_progression = "progression";
inline constexpr const char* sink_beacon = "beacon";

// Writes one event to the queue and the journal: what every sink's call comes down to.
std::string record_event(EventQueue& queue, service_support::EventJournal* journal, const std::string& sink,
                         const std::string& name, nlohmann::json params);

class StandardEvents {
public:
    StandardEvents(EventQueue& queue, service_support::EventJournal* journal) : queue_(queue), journal_(journal) {}

    void custom_event(const std::string& name, const std::map<std::string, nlohmann::json>& parameters);
    void level_start(const std::string& level_name);
    void level_start(int level_index);
    void level_complete(const std::string& level_name);
    void level_complete(int level_index);
    void level_fail(const std::string& level_name);
    void level_fail(int level_index);

private:
    EventQueue& queue_;
    service_support::EventJournal* journal_;
};

enum class ProgressionStatus { start = 1, complete = 2, fail = 3 };
const char* to_string(ProgressionStatus status);

class Progression {
public:
    Progression(EventQueue& queue, service_support::EventJournal* journal) : queue_(queue), journal_(journal) {}

    // Start-up; events sent before it are still kept (and logged once as early).
    void initialize();
    bool initialized() const { return initialized_; }
    void add_progression_event(ProgressionStatus status, const std::string& progression);
    void add_progression_event(ProgressionStatus status, const std::string& progression, int score);

private:
    void send(ProgressionStatus status, const std::string& progression, const int* score);

    EventQueue& queue_;
    service_support::EventJournal* journal_;
    bool initialized_ = false;
    bool warned_early_ = false;
};

}  // namespace pkg::analytics
