// The ad inventory of the stand-in networks, read from content/config/ad_networks.json: per
// network and unit (or placement) id whether it fills, how likely, after how long, what a failure
// says, and the creative it shows. There is no real advertiser behind any of it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pkg::service_support {

struct Creative {
    std::string name;
    std::string title = "Hazard Run";
    std::string body = "A stand-in ad: no advertiser, no money.";
    std::string call_to_action = "Learn more";
    uint32_t background = 0xff303a48;  // ImGui colour order: 0xAABBGGRR
    uint32_t accent = 0xff2fb0ff;
    double length_s = 5.0;      // how long it plays (a still interstitial: until it may be closed)
    double skip_after_s = -1.0;  // < 0: cannot be skipped; it plays to the end
    bool video = false;
};

struct UnitEntry {
    bool fill = true;
    double probability = 1.0;  // chance that a load fills, when `fill`
    double latency_s = 0.5;    // from load to loaded or failed
    std::string failure = "No fill.";
    std::string creative;      // a name from the network's creatives
    bool rewarded = false;     // network U: a rewarded placement
    std::string reward_type = "Reward";
    double reward_amount = 1.0;
};

// How a publisher paces full-screen ads on one network ("frequency_cap" of the inventory).
struct FrequencyCap {
    double min_interval_s = 90.0;         // from the start of one full-screen ad to the next
    double first_session_grace_s = 180.0;  // none this long after start-up in a player's first session
};

struct NetworkInventory {
    double init_latency_s = 0.3;
    FrequencyCap frequency_cap;
    std::vector<std::string> test_ids;  // published test ids: always fill
    std::map<std::string, UnitEntry> units;
    bool has_fallback = false;
    UnitEntry fallback;                  // the "*" entry, for ids not listed
    std::map<std::string, Creative> creatives;

    bool is_test_id(const std::string& id) const;
    // The unit's entry; an unknown id without a "*" entry never fills.
    UnitEntry entry_for(const std::string& id) const;
    Creative creative_for(const UnitEntry& entry) const;
};

struct AdInventory {
    NetworkInventory a, u;

    // Fields checked as they are read; an error names the file and the field.
    static bool load(const std::filesystem::path& file, AdInventory& out, std::string& error);
    static bool parse(const nlohmann::json& doc, const std::string& origin, AdInventory& out, std::string& error);
};

// A test or scenario step can make a unit fill or fail whatever the inventory says.
enum class FillOverride { inventory, fill, fail };

// Decides, when a load completes, whether it filled: the inventory's odds drawn from the network's
// own seeded generator, unless an override says otherwise. Thread-safe.
class FillDecider {
public:
    FillDecider(NetworkInventory inventory, uint64_t seed) : inventory_(std::move(inventory)), rng_(seed) {}

    struct Decision {
        bool filled = false;
        std::string failure;
        UnitEntry entry;
        Creative creative;
    };
    Decision decide(const std::string& unit);
    // The load latency of a unit (from the inventory; an override does not change it).
    double latency_s(const std::string& unit) const { return inventory_.entry_for(unit).latency_s; }
    void set_override(const std::string& unit, FillOverride how);
    const NetworkInventory& inventory() const { return inventory_; }

private:
    const NetworkInventory inventory_;
    std::mutex mutex_;
    std::mt19937_64 rng_;
    std::map<std::string, FillOverride> overrides_;
};

}  // namespace pkg::service_support
