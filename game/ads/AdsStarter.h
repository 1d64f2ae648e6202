// Ad start-up: starts both networks and pre-loads every ad the ad settings record switches on (four
// hidden banners, five interstitials, the shared rewarded video); an interstitial is loaded again
// each time it is closed. One long-lived instance; the consent screen calls InitAds.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/single_instance.h"
#include "engine/core/reflection.h"

namespace pkg::ads_a {
class BannerView;
class InterstitialAd;
}  // namespace pkg::ads_a

namespace game {

class AdsDataManager;

class AdsStarter : public engine::Component {
    HR_COMPONENT(AdsStarter)

    static inline engine::SingleInstance<AdsStarter> Instance;

    void InitAds();
    void RequestAds();
    void RequestSmallBanner();
    void RequestMediumBanner();
    void RequestLargeBanner();
    void RequestAdaptiveBanner();
    void RequestSplashInterstitial();
    void RequestLevelLoadingInterstitial();
    void RequestFailPanelInterstitial();
    void RequestPausePanelInterstitial();
    void RequestCompletePanelInterstitial();
    void RequestRewardBasedVideo();

    // Network A's banner and interstitial events, on the main thread.
    void SmallBannerLoaded() {}
    void SmallBannerFailedToLoad() {}
    void SmallBannerOpened() {}
    void SmallBannerClosed() {}
    void SmallBannerLeavingApplication() {}
    void MediumBannerLoaded() {}
    void MediumBannerFailedToLoad() {}
    void MediumBannerOpened() {}
    void MediumBannerClosed() {}
    void MediumBannerLeavingApplication() {}
    void LargeBannerLoaded() {}
    void LargeBannerFailedToLoad() {}
    void LargeBannerOpened() {}
    void LargeBannerClosed() {}
    void LargeBannerLeavingApplication() {}
    void AdaptiveBannerLoaded();
    void AdaptiveBannerFailedToLoad() {}
    void AdaptiveBannerOpened() {}
    void AdaptiveBannerClosed() {}
    void AdaptiveBannerLeavingApplication() {}
    void SplashInterLoaded() {}
    void SplashInterFailedToLoad() {}
    void SplashInterOpened() {}
    void SplashInterClosed() { RequestSplashInterstitial(); }
    void SplashInterLeavingApplication() {}
    void LevelLoadinghInterLoaded() {}
    void LevelLoadingInterFailedToLoad() {}
    void LevelLoadingInterOpened() {}
    void LevelLoadingInterClosed() { RequestLevelLoadingInterstitial(); }
    void LevelLoadingInterLeavingApplication() {}
    void FailPanelInterLoaded() {}
    void FailPanelInterFailedToLoad() {}
    void FailPanelInterOpened() {}
    void FailPanelInterClosed() { RequestFailPanelInterstitial(); }
    void FailPanelInterLeavingApplication() {}
    void CompletePanelInterLoaded() {}
    void CompletePanelInterFailedToLoad() {}
    void CompletePanelInterOpened() {}
    void CompletePanelInterClosed() { RequestCompletePanelInterstitial(); }
    void CompletePanelInterLeavingApplication() {}
    void PausePanelInterLoaded() {}
    void PausePanelInterFailedToLoad() {}
    void PausePanelInterOpened() {}
    void PausePanelInterClosed() { RequestPausePanelInterstitial(); }
    void PausePanelInterLeavingApplication() {}

    void on_create() override;
    void on_start() override;

    // The five handlers of one ad, in the order loaded, failed, opened, closed, leaving.
    using Handler = void (AdsStarter::*)();
    struct Handlers {
        Handler loaded, failed, opened, closed, leaving;
    };

private:
    AdsDataManager& record() const;
    void request_banner(std::shared_ptr<pkg::ads_a::BannerView>& slot, bool adaptive, int width, int height,
                        const std::string& own_id, int position, const Handlers& handlers);
    void request_interstitial(std::shared_ptr<pkg::ads_a::InterstitialAd>& slot, const std::string& own_id,
                              const Handlers& handlers);
};

}  // namespace game
