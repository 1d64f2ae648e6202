// A record of what the game told outside services (analytics events, ad requests), kept so that
// headless runs and scenarios can check it. Channels are free-form names: "analytics", "ads".
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

struct JournalEntry {
    std::string channel;
    std::string name;
    nlohmann::json params;
    double game_time = 0.0;
};

// Scenarios take the entries every frame; a window run has nobody reading, so the journal keeps
// only the newest `capacity` entries and counts the ones it let go.
class Journal {
public:
    static constexpr std::size_t default_capacity = 4096;

    explicit Journal(std::size_t capacity = default_capacity) : capacity_(capacity > 0 ? capacity : 1) {}

    void record(std::string channel, std::string name, nlohmann::json params = {}, double game_time = 0.0) {
        if (entries_.size() >= capacity_) {
            entries_.pop_front();
            ++dropped_;
        }
        entries_.push_back({std::move(channel), std::move(name), std::move(params), game_time});
    }
    // Entries since the last take (the newest `capacity` of them).
    std::vector<JournalEntry> take() {
        std::vector<JournalEntry> out(std::make_move_iterator(entries_.begin()),
                                      std::make_move_iterator(entries_.end()));
        entries_.clear();
        return out;
    }
    const std::deque<JournalEntry>& peek() const { return entries_; }
    std::size_t capacity() const { return capacity_; }
    // Entries dropped unread since the journal was made.
    std::uint64_t dropped() const { return dropped_; }

private:
    std::size_t capacity_;
    std::deque<JournalEntry> entries_;
    std::uint64_t dropped_ = 0;
};

}  // namespace engine
