// The outside services from the command line: their options, one object that makes them all for a
// run, and `hazardrun analytics report [--json]` / `hazardrun analytics tail [N]`, what the local
// analytics queue in the data folder says, for a designer tuning the levels.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "packages/ads_a/kestrel.h"
#include "packages/ads_u/orbit.h"
#include "packages/analytics/event_queue.h"
#include "packages/analytics/sinks.h"
#include "packages/analytics/uploader.h"
#include "packages/beacon/beacon.h"
#include "packages/remote_settings/remote_settings.h"
#include "packages/service_support/ad_stage.h"
#include "packages/service_support/event_journal.h"

namespace engine {
class Engine;
}
namespace CLI {
class App;
}

namespace app {


struct ServiceOptions {
    std::string ad_inventory;     // --ad-inventory FILE; empty: content/config/ad_networks.json
    std::string remote_settings;  // --remote-settings URL|FILE; empty: the embedded defaults only
    std::string beacon_config;    // --beacon-config URL|FILE; empty: no server
    std::string analytics_url;    // --analytics-url URL; empty: events stay on this machine
    std::string analytics_format = "json";             // --analytics-format json|clickhouse
    std::string analytics_table = "hazardrun.events";  // --analytics-table [DB.]TABLE
};
void add_service_options(CLI::App& cli, ServiceOptions& options);

// Every outside service of one run: the ad stage and both networks, remote settings, Beacon, the
// analytics queue, its sinks and (with a collector URL) its uploader; each is also registered as
// an engine service (engine().service<pkg::ads_a::Network>() and so on), and the window loop finds the
// ad stage there. Caches and the queue live in the data folder; a run without one (scenarios)
// keeps the queue in memory and caches nothing. A bad inventory is logged with its file and
// field, and the networks then have no units. Options left empty on the command line come from
// the "services" object of content/config/game.json, when it has one (same names, no dashes).
class ServiceHost {
public:
    // `content`: the content folder (the inventory and the shipped remote defaults); `data`: the data
    // folder (caches and the queue), empty for a run that keeps nothing; `config`: content/config/game.json.
    ServiceHost(engine::Engine& engine, const std::filesystem::path& content, const std::filesystem::path& data,
                const nlohmann::json& config, const ServiceOptions& options);
    ~ServiceHost();
    ServiceHost(const ServiceHost&) = delete;
    ServiceHost& operator=(const ServiceHost&) = delete;

    // Headless and windowed loops call it once per frame before the engine frame: it advances the
    // ad that shows (unscaled time) and moves the services' journal into the engine's. True when a
    // full-screen ad held the game as the frame began: then that frame runs no engine frame, so an
    // ad of 0.5 s holds the game for 30 frames of 1/60 s.
    bool before_frame(double unscaled_dt);

    pkg::service_support::AdStage& stage() { return *stage_; }
    pkg::ads_a::Network& network_a() { return *network_a_; }
    pkg::ads_u::Network& network_u() { return *network_u_; }
    pkg::remote_settings::Service& remote_settings() { return *remote_; }
    pkg::beacon::Platform& beacon() { return *beacon_; }
    pkg::analytics::EventQueue& analytics_queue() { return *queue_; }
    pkg::analytics::StandardEvents& standard_events() { return *standard_; }
    pkg::analytics::Progression& progression() { return *progression_; }
    pkg::service_support::EventJournal& journal() { return journal_; }

private:
    engine::Engine& engine_;
    pkg::service_support::EventJournal journal_;
    std::unique_ptr<pkg::service_support::AdStage> stage_;
    std::unique_ptr<pkg::analytics::EventQueue> queue_;
    std::unique_ptr<pkg::analytics::Uploader> uploader_;
    std::unique_ptr<pkg::analytics::StandardEvents> standard_;
    std::unique_ptr<pkg::analytics::Progression> progression_;
    std::unique_ptr<pkg::ads_a::Network> network_a_;
    std::unique_ptr<pkg::ads_u::Network> network_u_;
    std::unique_ptr<pkg::remote_settings::Service> remote_;
    std::unique_ptr<pkg::beacon::Platform> beacon_;
};

// `args` are the words after "analytics". Returns the exit status: 0, or 2 for a usage error.
int run_analytics_command(const std::vector<std::string>& args, const std::filesystem::path& data_dir,
                          std::ostream& out, std::ostream& err);
int run_analytics_command(const std::vector<std::string>& args, const std::filesystem::path& data_dir);

}  // namespace app
