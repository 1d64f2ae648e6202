// The services' options and their making for a run, and the analytics command, which opens the
// queue of the data folder and prints the level report or the latest events (never uploading).
#include "app/services_cli.h"

#ifndef HR_VERSION
#define HR_VERSION "unknown"  // set by the build (the project's version in CMakeLists.txt)
#endif

#include <ctime>
#include <iostream>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/ui/reserved_edges.h"
#include "packages/analytics/report.h"
#include "packages/analytics/schema.h"

namespace app {

// CLI11 keeps references to these fields and writes them during parsing, so o must stay alive
// until the command line has been parsed.
void add_service_options(CLI::App& cli, ServiceOptions& o) {
    cli.add_option("--ad-inventory", o.ad_inventory, "Ad inventory of the stand-in networks (default: content's)");
    cli.add_option("--remote-settings", o.remote_settings, "Remote settings source: an http(s) URL or a file");
    cli.add_option("--beacon-config", o.beacon_config, "Beacon remote configuration source: an http(s) URL or a file");
    cli.add_option("--analytics-url", o.analytics_url,
                   "Upload analytics events to this collector (without it nothing leaves the machine)");
    // A value outside the list is refused while parsing, before any service is made.
    cli.add_option("--analytics-format", o.analytics_format, "Collector format: json or clickhouse")
        ->check(CLI::IsMember({"json", "clickhouse"}));
    cli.add_option("--analytics-table", o.analytics_table, "ClickHouse table, [db.]name");
}

namespace {

// The "services" object of content/config/game.json fills what the command line left empty.
ServiceOptions with_config(ServiceOptions o, const nlohmann::json& config) {
    // o is this function's own copy, so the caller's options stay as given. A config without
    // "services" returns them unchanged.
    if (!config.is_object() || !config.contains("services")) return o;
    const nlohmann::json& s = config["services"];
    if (!s.is_object()) {
        spdlog::error("config/game.json: \"services\" must be an object; ignored");
        return o;
    }
    // Pairs each config key with the field it fills. The pointers lead into the local o, which is
    // what the function returns.
    const std::pair<const char*, std::string*> fields[] = {
        {"ad_inventory", &o.ad_inventory},       {"remote_settings", &o.remote_settings},
        {"beacon_config", &o.beacon_config},     {"analytics_url", &o.analytics_url},
        {"analytics_format", &o.analytics_format}, {"analytics_table", &o.analytics_table}};
    const ServiceOptions defaults;
    for (const auto& [key, field] : fields) {
        if (!s.contains(key)) continue;
        if (!s[key].is_string()) {
            spdlog::error("config/game.json: services.{} must be a string; ignored", key);
            // A value of the wrong type skips that field only; the remaining ones are still read.
            continue;
        }
        // The command line wins where it said something other than the default.
        const bool left_default = (field == &o.analytics_format && *field == defaults.analytics_format) ||
                                  (field == &o.analytics_table && *field == defaults.analytics_table) || field->empty();
        if (left_default) *field = s[key].get<std::string>();
    }
    return o;
}

}  // namespace

ServiceHost::ServiceHost(engine::Engine& engine, const std::filesystem::path& content,
                         const std::filesystem::path& data, const nlohmann::json& config, const ServiceOptions& given)
    : engine_(engine) {
    const ServiceOptions o = with_config(given, config);
    const uint64_t seed = engine.config().seed;

    // Made before the networks, which are given a reference to it.
    stage_ = std::make_unique<pkg::service_support::AdStage>(engine.headless());
    pkg::service_support::AdInventory inventory;
    std::string error;
    const std::filesystem::path inventory_file =
        o.ad_inventory.empty() ? content / "config/ad_networks.json" : std::filesystem::path(o.ad_inventory);
    // A failed load is logged and the run goes on with the inventory as it stands, since ads are
    // not needed to play.
    if (!pkg::service_support::AdInventory::load(inventory_file, inventory, error))
        spdlog::error("ads: {}; the networks have no ad units this run", error);
    // Each network gets a different seed derived from the engine's, and the same engine seed gives
    // the same pair again: seed 0 yields 0xa11 and 0xb1.
    network_a_ = std::make_unique<pkg::ads_a::Network>(inventory.a, *stage_, &journal_, seed ^ 0xa11);
    network_u_ = std::make_unique<pkg::ads_u::Network>(inventory.u, *stage_, &journal_, seed ^ 0x0b1);
    // An empty data path means a run that leaves no files: no pacing records here, an in-memory
    // queue, and no cache or state file for the services below.
    if (!data.empty()) {
        network_a_->set_pacing_record(data / "ad_pacing_a.json");
        network_u_->set_pacing_record(data / "ad_pacing_u.json");
    }

    const std::filesystem::path queue_file = data.empty() ? std::filesystem::path(":memory:") : data / pkg::analytics::queue_file_name;
    // Every event says which install, which start of the game and which version sent it.
    pkg::analytics::QueueOptions qo;
    qo.file = queue_file;
    qo.identity = {pkg::analytics::load_or_make_install_id(data), pkg::analytics::random_id(), HR_VERSION};
    queue_ = pkg::analytics::EventQueue::open(qo, error);
    // Falls back to memory because the event helpers, the uploader and Beacon below are all built
    // on this queue.
    if (!queue_) {
        spdlog::error("analytics: {}; events are kept in memory this run", error);
        qo.file = ":memory:";
        queue_ = pkg::analytics::EventQueue::open(qo, error);
    }
    standard_ = std::make_unique<pkg::analytics::StandardEvents>(*queue_, &journal_);
    progression_ = std::make_unique<pkg::analytics::Progression>(*queue_, &journal_);
    // Without a collector address no uploader is made, and events just stay in the queue.
    if (!o.analytics_url.empty()) {
        pkg::analytics::CollectorOptions c;
        c.url = o.analytics_url;
        pkg::analytics::parse_collector_format(o.analytics_format, c.format);
        c.table = o.analytics_table;
        uploader_ = std::make_unique<pkg::analytics::Uploader>(*queue_, c);
        if (uploader_->start(error)) {
            pkg::analytics::Uploader* u = uploader_.get();
            // Wakes the uploader after a commit. The callback is set only once the uploader has
            // started and holds a bare pointer to it, so it has to be removed before the uploader
            // is destroyed, as the destructor does.
            queue_->set_on_commit([u] { u->notify(); });
        } else {
            spdlog::error("analytics: not uploading: {}", error);
            uploader_.reset();
        }
    }

    pkg::remote_settings::Options ro;
    ro.source = o.remote_settings;
    ro.defaults_file = content / "config/remote_settings.json";
    if (!data.empty()) ro.cache_file = data / pkg::remote_settings::cache_file_name;
    remote_ = std::make_unique<pkg::remote_settings::Service>(ro, engine.main_queue(), &journal_);

    pkg::beacon::Options bo;
    bo.config_source = o.beacon_config;
    if (!data.empty()) bo.state_file = data / pkg::beacon::state_file_name;
    beacon_ = std::make_unique<pkg::beacon::Platform>(bo, engine.main_queue(), queue_.get(), &journal_);

    // Published once everything has been built, so a lookup does not return a service whose
    // neighbours are still missing. The engine receives plain pointers and this object keeps the
    // ownership.
    engine.set_service<ServiceHost>(this);
    engine.set_service<pkg::service_support::AdStage>(stage_.get());
    engine.set_service<pkg::ads_a::Network>(network_a_.get());
    engine.set_service<pkg::ads_u::Network>(network_u_.get());
    engine.set_service<pkg::remote_settings::Service>(remote_.get());
    engine.set_service<pkg::beacon::Platform>(beacon_.get());
    engine.set_service<pkg::analytics::StandardEvents>(standard_.get());
    engine.set_service<pkg::analytics::Progression>(progression_.get());
    // Started last, when the other services can already be looked up.
    remote_->start();
}

ServiceHost::~ServiceHost() {
    engine::Engine& engine = engine_;
    // Withdrawn from the engine before anything is destroyed, so that no lookup during the
    // teardown returns a dangling pointer.
    engine.set_service<ServiceHost>(nullptr);
    engine.set_service<pkg::service_support::AdStage>(nullptr);
    engine.set_service<pkg::ads_a::Network>(nullptr);
    engine.set_service<pkg::ads_u::Network>(nullptr);
    engine.set_service<pkg::remote_settings::Service>(nullptr);
    engine.set_service<pkg::beacon::Platform>(nullptr);
    engine.set_service<pkg::analytics::StandardEvents>(nullptr);
    engine.set_service<pkg::analytics::Progression>(nullptr);
    // Has to come before the uploader is destroyed, because a later commit would call notify
    // through a dead pointer. The check covers a queue that could not be opened.
    if (queue_) queue_->set_on_commit(nullptr);
    uploader_.reset();
    // Networks before the stage (their banners leave it), the queue last (Beacon writes to it).
    beacon_.reset();
    remote_.reset();
    network_u_.reset();
    network_a_.reset();
    progression_.reset();
    standard_.reset();
    queue_.reset();
}

// Advances the ad stage by real time and reports whether the stage was holding the game when the
// frame began.
bool ServiceHost::before_frame(double unscaled_dt) {
    // A frame that began behind the ad is the ad's, also when the ad ends during it.
    const bool held = stage_->holds_game();
    stage_->frame(unscaled_dt);
    // Screens lay themselves out in the room the banners leave.
    if (auto* edges = engine_.service<engine::ui::ReservedEdges>()) {
        const pkg::service_support::AdStage::Edges b = stage_->banner_edges();
        edges->top_px = b.top;
        edges->bottom_px = b.bottom;
    }
    // The services write into their own journal, and this moves the entries to the engine's once
    // per frame, stamped with the game clock. It runs after the stage so that what happened in
    // this frame is included.
    journal_.flush_into(engine_.journal(), engine_.time().time);
    return held;
}

namespace {

constexpr size_t k_default_tail = 20;

// Formats milliseconds since the epoch in UTC, so the output does not depend on the machine's time
// zone: 1500 becomes "1970-01-01 00:00:01.500".
std::string format_time(int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03d", text, static_cast<int>(ms % 1000));
    return out;
}

int usage(std::ostream& err) {
    // One line, as every usage error of the game's command line.
    err << "usage: hazardrun analytics report [--json|--csv] | tail [N] | schema\n";
    return 2;
}

}  // namespace

// Returns 0 on success, 1 when the queue cannot be opened and 2 for wrong usage. Results go to out
// and problems to err, so redirected JSON or CSV stays free of messages.
int run_analytics_command(const std::vector<std::string>& args, const std::filesystem::path& data_dir,
                          std::ostream& out, std::ostream& err) {
    if (args.empty()) return usage(err);
    const std::string& action = args[0];
    bool json = false, csv = false;
    size_t count = k_default_tail;
    // Answered before the queue is opened, so it works without a data folder.
    if (action == "schema") {
        // One statement a line, for clickhouse-client or one HTTP request each.
        if (args.size() > 1) return usage(err);
        for (const std::string& statement : pkg::analytics::clickhouse_schema("hazardrun.events"))
            out << statement << "\n";
        return 0;
    }
    if (action == "report") {
        // The arguments are checked in full before the queue is opened, so a mistyped option does
        // not touch the data folder.
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--json") json = true;
            else if (args[i] == "--csv") csv = true;
            else return usage(err);
        }
        if (json && csv) return usage(err);
    } else if (action == "tail") {
        if (args.size() > 2) return usage(err);
        if (args.size() == 2) {
            try {
                size_t used = 0;
                const long n = std::stol(args[1], &used);
                // stol stops at the first character that is not a digit, so "12abc" would pass as
                // 12; comparing the used length with the whole refuses it. Zero and negative
                // counts are refused too.
                if (used != args[1].size() || n <= 0) return usage(err);
                count = static_cast<size_t>(n);
            } catch (const std::exception&) {
                return usage(err);
            }
        }
    } else {
        return usage(err);
    }

    std::string error;
    auto queue = pkg::analytics::EventQueue::open({data_dir / pkg::analytics::queue_file_name}, error);
    if (!queue) {
        err << "analytics: cannot open the queue: " << error << "\n";
        return 1;
    }
    // Only a notice: the command carries on with the queue that open returned.
    if (queue->open_report().moved_aside)
        err << "analytics: the queue was unreadable (" << queue->open_report().reason << "); it was moved to "
            << queue->open_report().moved_to.string() << "\n";

    if (action == "report") {
        // The report is computed over the whole queue, unlike tail, which asks for the latest
        // events only.
        const auto report = pkg::analytics::level_report(queue->all());
        if (json)
            out << pkg::analytics::to_json(report).dump(2) << "\n";
        else if (csv)
            out << pkg::analytics::to_csv(report);
        else
            out << pkg::analytics::to_table(report);
        return 0;
    }
    const auto events = queue->latest(count);
    for (const auto& e : events)
        out << format_time(e.time_ms) << "  " << e.sink << "  " << e.name << "  " << e.params.dump() << "  "
            << (e.uploaded ? "sent" : "local") << "\n";
    if (events.empty()) out << "(no events yet)\n";
    // Tells the reader that the history is incomplete, which the list of latest events alone would
    // not show.
    if (const int64_t dropped = queue->dropped(); dropped > 0)
        out << dropped << " older events were dropped to keep the queue within its size\n";
    return 0;
}

// The form for the real command line; the other overload takes its streams as parameters, so its
// output can be captured.
int run_analytics_command(const std::vector<std::string>& args, const std::filesystem::path& data_dir) {
    return run_analytics_command(args, data_dir, std::cout, std::cerr);
}

}  // namespace app
