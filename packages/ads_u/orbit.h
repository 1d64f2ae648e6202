// Ad network U ("Orbit"), a stand-in for a placement-based ad SDK: start-up with a game id and a
// test-mode flag; placements that load by themselves after start-up and after each show; ready and
// show; listeners with ready, did-error, did-start and did-finish; placement content that may be a
// showable ad with a finish callback; metadata records (the consent screen sends category "gdpr").
// No real ad, no real money: placements, fill and creatives come from the inventory file
// (content/config/ad_networks.json, network "U"); published test placements always fill.
//
// Threads: call it from the main thread. Placements load, and every listener callback and finish
// callback runs, on the network's worker thread ("orbit"); hand them to the main thread before
// touching game objects. A show through placement content reports to its finish callback only; a
// show by placement id reports to the listeners.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "packages/service_support/ad_inventory.h"
#include "packages/service_support/ad_pacing.h"
#include "packages/service_support/ad_stage.h"
#include "packages/service_support/event_journal.h"
#include "packages/service_support/worker.h"

namespace pkg::ads_u {

namespace test_ids {
inline constexpr const char* game = "orbit-test-game-0001";
inline constexpr const char* video = "orbit-test-video";
inline constexpr const char* image = "orbit-test-image";
inline constexpr const char* rewarded = "orbit-test-rewarded";
}  // namespace test_ids

enum class ShowResult { failed = 0, skipped = 1, finished = 2 };
const char* to_string(ShowResult result);

enum class ErrorCode { not_initialized, initialize_failed, invalid_argument, video_player_error, show_error, internal_error };

enum class PlacementState { ready, not_available, disabled, waiting, no_fill };

class Listener {
public:
    virtual ~Listener() = default;
    virtual void on_ready(const std::string& placement_id) = 0;
    virtual void on_did_error(ErrorCode error, const std::string& message) = 0;
    virtual void on_did_start(const std::string& placement_id) = 0;
    virtual void on_did_finish(const std::string& placement_id, ShowResult result) = 0;
};

// A record of keys and values under a category, for settings such as consent.
class MetaData {
public:
    explicit MetaData(std::string category) : category_(std::move(category)) {}
    void set(const std::string& key, const std::string& value) { entries_[key] = value; }
    const std::string& category() const { return category_; }
    const std::map<std::string, std::string>& entries() const { return entries_; }

private:
    std::string category_;
    std::map<std::string, std::string> entries_;
};

class Network;

class PlacementContent {
public:
    virtual ~PlacementContent() = default;
    const std::string& placement_id() const { return placement_; }
    PlacementState state() const;
    bool is_ready() const { return state() == PlacementState::ready; }

protected:
    PlacementContent(Network& network, std::string placement) : network_(network), placement_(std::move(placement)) {}
    Network& network_;
    std::string placement_;
    friend class Network;
};

// Placement content that is an ad: shown with a callback that gets the result (on the worker).
class ShowAdPlacementContent : public PlacementContent {
public:
    bool is_rewarded() const { return rewarded_; }
    void show(std::function<void(ShowResult)> finish);

private:
    friend class Network;
    ShowAdPlacementContent(Network& network, std::string placement, bool rewarded)
        : PlacementContent(network, std::move(placement)), rewarded_(rewarded) {}
    bool rewarded_;
};

class Network {
public:
    Network(service_support::NetworkInventory inventory, service_support::AdStage& stage, service_support::EventJournal* journal = nullptr,
            uint64_t seed = 2);
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // Start-up: after the network's start-up time every known placement begins to load.
    void initialize(const std::string& game_id, bool test_mode);
    bool is_initialized() const { return initialized_; }
    bool test_mode() const { return test_mode_; }
    bool is_ready(const std::string& placement_id);
    void show(const std::string& placement_id);
    void add_listener(std::shared_ptr<Listener> listener);
    void remove_listener(const std::shared_ptr<Listener>& listener);
    void set_metadata(const MetaData& metadata);
    std::vector<MetaData> metadata() const;
    // An ad (ShowAdPlacementContent) for placements of the inventory, else plain content; never null.
    std::shared_ptr<PlacementContent> get_placement_content(const std::string& placement_id);
    PlacementState placement_state(const std::string& placement_id);

    // Where the frequency cap keeps its record between runs (the data folder); set before
    // initialize(). Without one only the cap's minimum interval applies. A capped placement that
    // is not rewarded reports itself waiting, as one that has not loaded yet.
    void set_pacing_record(std::filesystem::path file) { pacing_record_ = std::move(file); }
    service_support::AdPacing& pacing() { return pacing_; }

    // ---- test control (scenario steps) ----
    void set_fill_override(const std::string& placement_id, service_support::FillOverride how);
    // Ready now (the listeners hear it on the worker), or not ready until its next load.
    void set_placement_ready(const std::string& placement_id, bool ready);

private:
    friend class ShowAdPlacementContent;
    struct Placement {
        PlacementState state = PlacementState::waiting;
        bool loading = false;
        service_support::Creative creative;
        service_support::UnitEntry entry;
        uint64_t generation = 0;  // a load that finishes after a forced change is ignored
    };
    void journal(const std::string& name, nlohmann::json params = nlohmann::json::object());
    void load_placement(const std::string& placement_id, double extra_delay_s);
    // Shows the placement; the result goes to `finish` if given, else to the listeners.
    void show_placement(const std::string& placement_id, std::function<void(ShowResult)> finish);
    void each_listener(const std::function<void(Listener&)>& fn);
    Placement& placement_locked(const std::string& placement_id);
    bool known(const std::string& placement_id) const;

    service_support::AdStage& stage_;
    service_support::EventJournal* journal_;
    service_support::FillDecider fill_;
    service_support::AdPacing pacing_;
    std::filesystem::path pacing_record_;
    mutable std::mutex mutex_;
    std::map<std::string, Placement> placements_;
    std::vector<std::shared_ptr<Listener>> listeners_;
    std::vector<MetaData> metadata_;
    std::atomic<bool> initialized_{false}, started_{false}, test_mode_{false};
    std::unique_ptr<service_support::Worker> worker_;
};

}  // namespace pkg::ads_u
