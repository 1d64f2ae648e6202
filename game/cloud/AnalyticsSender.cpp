// The level events of one status, to the standard-events, Beacon and progression sinks.
#include "game/cloud/AnalyticsSender.h"

#include <map>
#include <string>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "game/outside/outside_services.h"
#include "game/state/prefs.h"
#include "packages/analytics/sinks.h"
#include "packages/beacon/beacon.h"

namespace game {

void AnalyticsSender::on_enable() {
    // The send has no guard of its own (a failing sink ends it, and the sinks after it miss the
    // event); the enable hook still must not take the game down with it.
    try {
        AnalyticsSend(levelStatus);
    } catch (const std::exception& e) {
        log_guarded_failure(*this, e);
    }
}

void AnalyticsSender::AnalyticsSend(LevelStatus) {
    const int n = read(keys::CurrentLevel) + 1;
    std::map<std::string, nlohmann::json> parameters{{"Level", n}};
    const BuiltKey<int32_t> tries = keys::Tries(n);
    const char* event = nullptr;
    const char* beacon_prefix = nullptr;
    pkg::analytics::ProgressionStatus status{};
    switch (levelStatus) {
        case LevelStatus::Start:
            write(tries, read(tries) + 1);
            event = "LevelStart", beacon_prefix = "LevelStarted__", status = pkg::analytics::ProgressionStatus::start;
            break;
        case LevelStatus::Fail:
            event = "LevelFailed", beacon_prefix = "LevelFailed__", status = pkg::analytics::ProgressionStatus::fail;
            break;
        case LevelStatus::Complete:
            parameters["Tries"] = read(tries);
            event = "LevelCompleted", beacon_prefix = "LevelCompleted__",
            status = pkg::analytics::ProgressionStatus::complete;
            break;
        default:
            return;
    }
    const OutsideServices& svc = outside_services(engine());
    require_service(svc.standard, "the standard-events analytics").custom_event(event, parameters);
    require_service(svc.beacon, "the Beacon service").analytics().log_event(beacon_prefix + std::to_string(n));
    pkg::analytics::Progression& progression = require_service(svc.progression, "the progression analytics service");
    progression.add_progression_event(status, "Game", n);
    progression.add_progression_event(status, std::to_string(n));
}

void AnalyticsSender::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name).HR_FIELD(levelStatus);
}

}  // namespace game
