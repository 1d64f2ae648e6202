// A thread-safe buffer in front of the engine's journal: services record their calls and events
// from whichever thread they happen on, and the main thread moves them into the engine's journal
// once a frame (the engine's journal itself is main-thread only).
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/journal.h"

namespace pkg::service_support {

class EventJournal {
public:
    void record(std::string channel, std::string name, nlohmann::json params = nlohmann::json::object()) {
        std::lock_guard lock(mutex_);
        pending_.push_back({std::move(channel), std::move(name), std::move(params), 0.0});
    }
    // Main thread: entries recorded since the last call go into `journal`, stamped with the game clock.
    void flush_into(engine::Journal& journal, double game_time) {
        for (engine::JournalEntry& e : take()) journal.record(std::move(e.channel), std::move(e.name), std::move(e.params), game_time);
    }
    std::vector<engine::JournalEntry> take() {
        std::lock_guard lock(mutex_);
        std::vector<engine::JournalEntry> out;
        out.swap(pending_);
        return out;
    }

private:
    std::mutex mutex_;
    std::vector<engine::JournalEntry> pending_;
};

}  // namespace pkg::service_support
