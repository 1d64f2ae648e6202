// A record of what the game told outside services (analytics events, ad requests), kept so that
// headless runs and scenarios can check it. Channels are free-form names: "analytics", "ads".
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

struct JournalEntry {
    std::string channel;
    std::string name;
    nlohmann::json params;
    double game_time = 0.0;
};

class Journal {
public:
    void record(std::string channel, std::string name, nlohmann::json params = {}, double game_time = 0.0) {
        entries_.push_back({std::move(channel), std::move(name), std::move(params), game_time});
    }
    // Entries since the last take.
    std::vector<JournalEntry> take() {
        std::vector<JournalEntry> out;
        out.swap(entries_);
        return out;
    }
    const std::vector<JournalEntry>& peek() const { return entries_; }

private:
    std::vector<JournalEntry> entries_;
};

}  // namespace engine
