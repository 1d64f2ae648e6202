// The interstitial placements: each shows its ad through the network its priority string picks,
// only if that network has one ready. One long-lived instance.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/single_instance.h"
#include "engine/core/reflection.h"

namespace pkg::ads_a {
class InterstitialAd;
}

namespace game {

class AdsController : public engine::Component {
    HR_COMPONENT(AdsController)

    static inline engine::SingleInstance<AdsController> Instance;

    void ShowSplashLoadingAds();
    void ShowLevelLoadingAds();
    void ShowFailAds();
    void ShowCompleteAds();
    void ShowPauseAds();
    // The first of the first two characters of `priority` that is "A" or "U" picks the network;
    // the other network is not tried.
    void ShowInterstital(const std::string& priority, bool OnOffStatus,
                         const std::shared_ptr<pkg::ads_a::InterstitialAd>& whichAd);

    void on_create() override;

private:
    void show_network_a(const std::shared_ptr<pkg::ads_a::InterstitialAd>& whichAd);
    void show_network_u();
};

}  // namespace game
