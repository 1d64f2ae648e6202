// A panel's interstitial and its progression report.
#include "game/ads/PanelAdsController.h"

#include <string>

#include "engine/core/engine.h"
#include "game/ads/AdsController.h"
#include "game/ads/AdsDataManager.h"
#include "game/outside/outside_services.h"
#include "game/state/prefs.h"
#include "packages/analytics/sinks.h"
#include "packages/beacon/beacon.h"

namespace game {

// Turns a panel's enable or disable callback into one interstitial request and, for some panel
// kinds, a progression report. showStatus lets exactly one of the two callbacks through to act(),
// which picks the placement by panelType. The report is a free function that needs only the engine
// and a status, so it takes the level and mode from saved preferences rather than from the panel.
void PanelAdsController::on_enable() {
    if (showStatus == ShowStatus::OnEnable) act();
}

void PanelAdsController::on_disable() {
    if (showStatus == ShowStatus::OnDisable) act();
}

void PanelAdsController::act() {
    guarded(*this, [&] {
        AdsController& ads = require_service(AdsController::Instance.get(), "the interstitial placement");
        switch (panelType) {
            case PanelType::Fail:
                ads.ShowFailAds();
                send_panel_progression_report(engine(), 3);
                break;
            case PanelType::Pause:
                ads.ShowPauseAds();
                break;
            case PanelType::Complete:
                ads.ShowCompleteAds();
                send_panel_progression_report(engine(), 2);
                break;
            case PanelType::Level_Loading:
                ads.ShowLevelLoadingAds();
                send_panel_progression_report(engine(), 1);
                break;
            case PanelType::Splash_Loading:
                ads.ShowSplashLoadingAds();
                break;
        }
    });
}

// LevelString and ModeString in the settings record are names of preference keys, not the values,
// so level and mode are read afresh for each report.
void send_panel_progression_report(const engine::Engine& e, int status) {
    AdsDataManager& r = require_service(AdsDataManager::Instance.get(), "the ad settings record");
    if (!r.AutoAnalyticsForProgression) return;
    const OutsideServices& svc = outside_services(e);
    pkg::analytics::StandardEvents& standard = require_service(svc.standard, "the standard-events analytics");
    pkg::beacon::Platform& beacon = require_service(svc.beacon, "the Beacon service");
    pkg::analytics::Progression& progression = require_service(svc.progression, "the progression analytics service");

    const int L = read(IntKey{r.LevelString, 0});
    // An empty ModeString means there is no key to read, and M stays empty.
    const bool has_mode = !r.ModeString.empty();
    const std::string M = has_mode ? read(TextKey{r.ModeString, ""}) : std::string();
    // Here and in the branches below, a status other than 2 or 3 counts as a start, while the cast
    // hands the number on unchanged.
    const char* W = status == 3 ? "LevelFailed" : status == 2 ? "LevelCompleted" : "LevelStarted";
    const auto progression_status = static_cast<pkg::analytics::ProgressionStatus>(status);

    if (r.MorethanOneMode) {
        // Level 4 with mode "Snow" gives the name "4Snow", and status 3 then logs
        // "LevelFailed4Snow".
        const std::string name = std::to_string(L) + M;
        if (status == 3) standard.level_fail(name);
        else if (status == 2) standard.level_complete(name);
        else standard.level_start(name);
        beacon.analytics().log_event(W + name);
        progression.add_progression_event(progression_status, M, L);
    } else {
        // With a single mode the level goes out as a plain integer, and level 7 completed logs
        // "LevelCompleted7".
        if (status == 3) standard.level_fail(L);
        else if (status == 2) standard.level_complete(L);
        else standard.level_start(L);
        beacon.analytics().log_event(W + std::to_string(L));
        // "Game" fills the mode slot when no mode key is configured.
        progression.add_progression_event(progression_status, has_mode ? M : std::string("Game"), L);
    }
}

void PanelAdsController::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name).HR_FIELD(panelType).HR_FIELD(showStatus);
}

}  // namespace game
