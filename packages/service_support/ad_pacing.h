// The publisher's pacing of full-screen ads, kept by each stand-in network as real networks keep a
// frequency cap on their side: a minimum time between two full-screen ads, and none in the first
// minutes of a player's first session. A capped network answers as it does when it has no ad
// ready, so the game's own placement logic never learns that a cap exists. Rewarded videos are the
// player's own choice and are never capped; banners are not full-screen.
//
// The network remembers, in a small file of the data folder, when this device's first session
// began and when its last full-screen ad showed, so a restart does not open with an ad either.
// Without a file (runs with no data folder) only the minimum interval applies.
#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "packages/service_support/ad_inventory.h"

namespace pkg::service_support {

class AdPacing {
public:
    using Clock = std::chrono::steady_clock;

    AdPacing(FrequencyCap cap, std::string network_name);

    // Reads the record (a missing one: this is the first session; a corrupt one is moved aside and
    // reported) and starts this session. Called when the network starts up; again does nothing.
    void start_session(const std::filesystem::path& state_file);
    // Whether a full-screen ad may show now; `why` gets the reason when it may not.
    bool allows(std::string* why = nullptr) const;
    // A full-screen ad started to show.
    void shown();

    // Test control: another cap, or none at all (std::nullopt).
    void set_cap(std::optional<FrequencyCap> cap);
    std::optional<FrequencyCap> cap() const;
    bool first_session() const;

private:
    void save_locked() const;

    mutable std::mutex mutex_;
    std::optional<FrequencyCap> cap_;
    std::string name_;
    std::filesystem::path file_;
    bool started_ = false;
    bool first_session_ = false;
    Clock::time_point session_start_{};
    std::optional<Clock::time_point> last_shown_;  // in this session, or carried over from the record
    long long first_session_unix_ = 0;
    long long sessions_ = 0;
};

}  // namespace pkg::service_support
