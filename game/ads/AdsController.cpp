// Interstitial placement by priority string.
#include "game/ads/AdsController.h"

#include <stdexcept>
#include <vector>

#include "engine/core/object.h"
#include "game/ads/AdsDataManager.h"
#include "game/outside/outside_services.h"
#include "packages/ads_u/orbit.h"

namespace game {


// Shows a full-screen ad at one of five points in the game. A public Show method reads its
// priority string, switch and ad slot from the shared AdsDataManager and passes them to
// ShowInterstital, which chooses between network A and network U. Network A's slots are filled
// beforehand by AdsStarter, so nothing is loaded here.
void AdsController::on_create() {
    guarded(*this, [&] {
        Instance.set_long_lived(*this);
    });
}

void AdsController::ShowSplashLoadingAds() {
    guarded(*this, [&] {
        AdsDataManager& r = require_service(AdsDataManager::Instance.get(), "the ad settings record");
        ShowInterstital(r.SplashLoadingAds, r.SplashLoadingAdsOnOff, r.SplashLoadingInterstitial);
    });
}

void AdsController::ShowLevelLoadingAds() {
    guarded(*this, [&] {
        AdsDataManager& r = require_service(AdsDataManager::Instance.get(), "the ad settings record");
        ShowInterstital(r.LevelLoadingAds, r.LevelLoadingAdsOnOff, r.LevelLoadingInterstitial);
    });
}

void AdsController::ShowFailAds() {
    guarded(*this, [&] {
        AdsDataManager& r = require_service(AdsDataManager::Instance.get(), "the ad settings record");
        ShowInterstital(r.FailAds, r.FailAdsOnOff, r.FailInterstitial);
    });
}

void AdsController::ShowCompleteAds() {
    guarded(*this, [&] {
        AdsDataManager& r = require_service(AdsDataManager::Instance.get(), "the ad settings record");
        ShowInterstital(r.CompleteAds, r.CompleteAdsOnOff, r.CompleteInterstitial);
    });
}

// The slot is spelled PasueInterstitial in the record and in AdsStarter too, so a rename has to
// cover all three places.
void AdsController::ShowPauseAds() {
    guarded(*this, [&] {
        AdsDataManager& r = require_service(AdsDataManager::Instance.get(), "the ad settings record");
        ShowInterstital(r.PauseAds, r.PauseAdsOnOff, r.PasueInterstitial);
    });
}

// A null slot means no ad was created for this placement, and the call ends quietly.
void AdsController::show_network_a(const std::shared_ptr<pkg::ads_a::InterstitialAd>& whichAd) {
    if (!whichAd) return;
    guarded(*this, [&] {
        if (whichAd->is_loaded()) whichAd->show();
    });
}

// Network U has no ad per placement: every placement that picks it shares the same two ids from
// the record. With neither ready, nothing is shown.
void AdsController::show_network_u() {
    guarded(*this, [&] {
        AdsDataManager& r = require_service(AdsDataManager::Instance.get(), "the ad settings record");
        pkg::ads_u::Network& u = require_service(outside_services(engine()).network_u, "ad network U");
        // The video placement is preferred to the image one.
        if (u.is_ready(r.orbitVideoID))
            u.show(r.orbitVideoID);
        else if (u.is_ready(r.orbitImageID))
            u.show(r.orbitImageID);
    });
}

void AdsController::ShowInterstital(const std::string& priority, bool OnOffStatus,
                                    const std::shared_ptr<pkg::ads_a::InterstitialAd>& whichAd) {
    // Checked before the string is read, so a switched-off placement may have an empty priority
    // without causing a failure.
    if (!OnOffStatus) return;
    guarded(*this, [&] {
        std::vector<std::string> letters;
        for (char c : priority) letters.emplace_back(1, c);
        // Reading a character the string does not have fails, and is logged, as reading past the
        // end of the list would.
        auto at = [&](size_t i) -> const std::string& {
            if (i >= letters.size())
                throw std::out_of_range("priority string \"" + priority + "\" has no character " + std::to_string(i));
            return letters[i];
        };
        // Order decides: "UA" uses U, "XA" falls through to A, and "XY" shows nothing. "A" alone
        // returns before the second character is read, but "X" alone throws at index 1. The match
        // is case-sensitive.
        if (at(0) == "A") return show_network_a(whichAd);
        if (at(0) == "U") return show_network_u();
        if (at(1) == "A") return show_network_a(whichAd);
        if (at(1) == "U") return show_network_u();
    });
}

void AdsController::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name)
        .HR_METHOD(ShowSplashLoadingAds)
        .HR_METHOD(ShowLevelLoadingAds)
        .HR_METHOD(ShowFailAds)
        .HR_METHOD(ShowCompleteAds)
        .HR_METHOD(ShowPauseAds);
}

}  // namespace game
