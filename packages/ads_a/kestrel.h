// Ad network A ("Kestrel"), a stand-in for a mobile ad SDK: start-up, a request configuration with
// test devices, banner views, interstitials, the shared rewarded video and per-object rewarded ads.
// No real ad, no real money: fill, latency, failures and creatives come from the inventory file
// (content/config/ad_networks.json, network "A"); published test ids always fill.
//
// Threads: every operation is called from the main thread. Loads complete, and EVERY event and the
// start-up callback are raised, on the network's own worker thread ("kestrel"), as real ad SDKs do:
// a handler that touches game objects must hand itself to the main thread first. Shown ads appear
// on the AdStage; how they end comes back from the stage and is raised, again, on the worker.
//
// Ad objects are made with create() and owned through shared_ptr; the Network must outlive them.
// An ad that is destroyed (or dropped) raises nothing more.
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
#include "packages/service_support/signal.h"
#include "packages/service_support/worker.h"

namespace pkg::ads_a {

// The network's published test ids: they always fill.
namespace test_ids {
inline constexpr const char* app = "kestrel-test-app~0000000001";
inline constexpr const char* banner = "kestrel-test/banner";
inline constexpr const char* interstitial = "kestrel-test/interstitial";
inline constexpr const char* rewarded = "kestrel-test/rewarded";
inline constexpr const char* native = "kestrel-test/native";
}  // namespace test_ids

struct AdRequest {};  // the game sends empty requests: no keywords, no extras

struct AdSize {
    int width = 320, height = 50;  // density-independent units

    static AdSize of(int width, int height) { return {width, height}; }
    static const AdSize banner, large_banner, medium_rectangle, full_banner, leaderboard;
    bool operator==(const AdSize&) const = default;
};

// Banner anchors, numbered as the game stores them.
enum class AdPosition { top = 0, bottom = 1, top_left = 2, top_right = 3, bottom_left = 4, bottom_right = 5, center = 6 };
enum class Orientation { current, portrait, landscape };

struct AdError {
    int code = 0;  // 0 internal, 1 invalid request, 2 network, 3 no fill
    std::string message;
};

struct Reward {
    std::string type;
    double amount = 0.0;
};

struct InitializationStatus {
    bool ready = true;
    std::string description;
};

struct RequestConfiguration {
    std::vector<std::string> test_device_ids;
};

class Network;

// A banner at one of the seven anchors. Starts hidden until shown; a show before the load
// completes takes effect when it fills.
class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    static std::shared_ptr<BannerView> create(Network& network, std::string unit_id, AdSize size, AdPosition position);
    ~BannerView();

    void load(const AdRequest& request);
    void show();
    void hide();
    void set_position(AdPosition position);
    void destroy();
    // The banner's size on this screen, in pixels.
    float height_in_pixels() const;
    float width_in_pixels() const;
    bool is_loaded() const { return loaded_; }
    const std::string& unit_id() const { return unit_; }
    AdSize size() const { return size_; }

    service_support::Signal<> on_ad_loaded;
    service_support::Signal<const AdError&> on_ad_failed_to_load;
    service_support::Signal<> on_ad_opening;
    service_support::Signal<> on_ad_closed;
    service_support::Signal<> on_ad_leaving_application;

private:
    BannerView(Network& network, std::string unit_id, AdSize size, AdPosition position);
    void apply_visibility();

    Network& network_;
    std::string unit_;
    AdSize size_;
    int stage_id_ = 0;
    std::atomic<bool> loaded_{false}, wanted_visible_{false}, destroyed_{false};
};

class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
public:
    static std::shared_ptr<InterstitialAd> create(Network& network, std::string unit_id);

    void load(const AdRequest& request);
    // False also while the network's frequency cap holds full-screen ads back.
    bool is_loaded() const;
    void show();
    void destroy();
    const std::string& unit_id() const { return unit_; }

    service_support::Signal<> on_ad_loaded;
    service_support::Signal<const AdError&> on_ad_failed_to_load;
    service_support::Signal<> on_ad_opening;
    service_support::Signal<> on_ad_closed;
    service_support::Signal<> on_ad_leaving_application;

private:
    InterstitialAd(Network& network, std::string unit_id) : network_(network), unit_(std::move(unit_id)) {}

    Network& network_;
    std::string unit_;
    std::atomic<bool> loaded_{false}, destroyed_{false};
    service_support::Creative creative_;  // written by the load on the worker before loaded_ is set
    std::mutex creative_mutex_;
};

// The network's one shared rewarded video (Network::reward_based_video()).
class RewardBasedVideoAd : public std::enable_shared_from_this<RewardBasedVideoAd> {
public:
    void load(const AdRequest& request, const std::string& unit_id);
    bool is_loaded() const { return loaded_; }
    void show();

    service_support::Signal<> on_ad_loaded;
    service_support::Signal<const AdError&> on_ad_failed_to_load;  // the error's message says why
    service_support::Signal<> on_ad_opening;
    service_support::Signal<> on_ad_started;
    service_support::Signal<const Reward&> on_ad_rewarded;
    service_support::Signal<> on_ad_closed;
    service_support::Signal<> on_ad_leaving_application;

private:
    friend class Network;
    explicit RewardBasedVideoAd(Network& network) : network_(network) {}

    Network& network_;
    std::atomic<bool> loaded_{false};
    std::mutex mutex_;
    std::string unit_;
    service_support::UnitEntry entry_;
    service_support::Creative creative_;
};

// A rewarded ad object of its own unit.
class RewardedAd : public std::enable_shared_from_this<RewardedAd> {
public:
    static std::shared_ptr<RewardedAd> create(Network& network, std::string unit_id);

    void load(const AdRequest& request);
    bool is_loaded() const { return loaded_; }
    void show();
    const std::string& unit_id() const { return unit_; }

    service_support::Signal<> on_ad_loaded;
    service_support::Signal<const AdError&> on_ad_failed_to_load;
    service_support::Signal<> on_ad_opening;
    service_support::Signal<const AdError&> on_ad_failed_to_show;
    service_support::Signal<> on_ad_closed;
    service_support::Signal<const Reward&> on_user_earned_reward;

private:
    RewardedAd(Network& network, std::string unit_id) : network_(network), unit_(std::move(unit_id)) {}

    Network& network_;
    std::string unit_;
    std::atomic<bool> loaded_{false};
    std::mutex mutex_;
    service_support::UnitEntry entry_;
    service_support::Creative creative_;
};

class Network {
public:
    Network(service_support::NetworkInventory inventory, service_support::AdStage& stage, service_support::EventJournal* journal = nullptr,
            uint64_t seed = 1);
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // Start-up; `on_complete` runs on the worker when it is done. Loads asked before then wait for it.
    void initialize(std::function<void(const InitializationStatus&)> on_complete);
    bool is_initialized() const { return initialized_; }
    void set_request_configuration(const RequestConfiguration& configuration);
    RequestConfiguration request_configuration() const;

    // The anchored adaptive banner of full width, for the orientation (the current one: the screen's).
    AdSize current_orientation_anchored_adaptive_full_width() const;
    AdSize anchored_adaptive_size(Orientation orientation, int width_dp) const;

    RewardBasedVideoAd& reward_based_video() { return *reward_based_video_; }

    // Where the frequency cap keeps its record between runs (the data folder); set before
    // initialize(). Without one only the cap's minimum interval applies.
    void set_pacing_record(std::filesystem::path file) { pacing_record_ = std::move(file); }
    service_support::AdPacing& pacing() { return pacing_; }

    // ---- test control (scenario steps) ----
    void set_fill_override(const std::string& unit_id, service_support::FillOverride how);

    // ---- used by the ad objects ----
    service_support::AdStage& stage() { return stage_; }
    service_support::Worker& worker() { return *worker_; }
    void journal(const std::string& name, nlohmann::json params = nlohmann::json::object());
    // Runs `done` on the worker once the unit's load has completed (after start-up and the latency).
    void load_unit(const std::string& unit, std::function<void(const service_support::FillDecider::Decision&)> done);

private:
    service_support::AdStage& stage_;
    service_support::EventJournal* journal_;
    service_support::FillDecider fill_;
    service_support::AdPacing pacing_;
    std::filesystem::path pacing_record_;
    mutable std::mutex mutex_;
    RequestConfiguration configuration_;
    std::atomic<bool> initialized_{false};
    service_support::Worker::Clock::time_point ready_at_{};
    std::shared_ptr<RewardBasedVideoAd> reward_based_video_;
    std::unique_ptr<service_support::Worker> worker_;
};

}  // namespace pkg::ads_a
