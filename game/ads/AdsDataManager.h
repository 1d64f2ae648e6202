// The ad settings record: every ad switch, unit id, priority string, banner size and position, the
// panel analytics switches and the live ads of network A. One long-lived instance, filled by the
// scene (from content/config/ads_data.json), the remote settings and the ad start-up.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/single_instance.h"
#include "engine/core/reflection.h"
#include "packages/ads_a/kestrel.h"

template <>
struct engine::EnumNames<pkg::ads_a::AdPosition> {
    static constexpr std::array<std::string_view, 7> names{"Top",        "Bottom",      "TopLeft", "TopRight",
                                                           "BottomLeft", "BottomRight", "Center"};
};

namespace game {

class AdsDataManager : public engine::Component {
    HR_COMPONENT(AdsDataManager)

    static inline engine::SingleInstance<AdsDataManager> Instance;

    std::string kestrelAppID;
    std::string orbitAppID;
    bool kestrelTestMode_TestAdUnits = false;
    bool kestrelTestMode_RealAdUnits = false;
    bool orbitTestMode = false;
    bool gameTestMode = false;
    std::vector<std::string> testDeviceIDs;
    bool SmallBannerAdsOnOff = false;
    std::string smallBannerID;
    bool MediumBannerAdsOnOff = false;
    std::string mediumBannerID;
    bool LargeBannerAdsOnOff = false;
    std::string largeBannerID;
    bool AdaptiveBannerAdsOnOff = false;
    std::string adaptiveBannerID;
    bool SplashLoadingAdsOnOff = false;
    std::string splashInterstitialID;
    bool LevelLoadingAdsOnOff = false;
    std::string levelLoadingInterstitialID;
    bool FailAdsOnOff = false;
    std::string failPanelInterstitialID;
    bool CompleteAdsOnOff = false;
    std::string completePanelInterstitialID;
    bool PauseAdsOnOff = false;
    std::string pausePanelInterstitialID;
    std::string orbitImageID;
    std::string orbitVideoID;
    std::string KestrelRewardedID;
    std::string orbitRewardedID;
    std::string SplashLoadingAds;
    std::string LevelLoadingAds;
    std::string FailAds;
    std::string CompleteAds;
    std::string PauseAds;
    std::string RewardedAds;
    bool RewardedAdsOnOff = false;
    pkg::ads_a::AdPosition smallBannerPosition = pkg::ads_a::AdPosition::top;
    pkg::ads_a::AdPosition mediumBannerPosition = pkg::ads_a::AdPosition::top;
    pkg::ads_a::AdPosition largeBannerPosition = pkg::ads_a::AdPosition::top;
    pkg::ads_a::AdPosition adaptiveBannerPosition = pkg::ads_a::AdPosition::top;
    bool AutoAnalyticsForProgression = false;
    bool MorethanOneMode = false;
    std::string LevelString;
    // Empty stands for "no mode key": the progression report then says "Game".
    std::string ModeString;
    int smallBannerWidth = 320;
    int smallBannerHeight = 50;
    int mediumBannerWidth = 320;
    int mediumBannerHeight = 100;
    int largeBannerWidth = 300;
    int largeBannerHeight = 250;
    std::string kestrelTestAppId = pkg::ads_a::test_ids::app;
    std::string kestrelBannerTestId = pkg::ads_a::test_ids::banner;
    std::string kestrelInterTestId = pkg::ads_a::test_ids::interstitial;
    std::string kestrelRewardedTestId = pkg::ads_a::test_ids::rewarded;
    std::string nativeTestId = pkg::ads_a::test_ids::native;

    std::shared_ptr<pkg::ads_a::BannerView> smallBanner;
    std::shared_ptr<pkg::ads_a::BannerView> mediumBanner;
    std::shared_ptr<pkg::ads_a::BannerView> largeBanner;
    std::shared_ptr<pkg::ads_a::BannerView> adaptiveBanner;
    std::shared_ptr<pkg::ads_a::InterstitialAd> SplashLoadingInterstitial;
    std::shared_ptr<pkg::ads_a::InterstitialAd> LevelLoadingInterstitial;
    std::shared_ptr<pkg::ads_a::InterstitialAd> FailInterstitial;
    std::shared_ptr<pkg::ads_a::InterstitialAd> PasueInterstitial;
    std::shared_ptr<pkg::ads_a::InterstitialAd> CompleteInterstitial;
    pkg::ads_a::RewardBasedVideoAd* rewardBasedVideoAd = nullptr;

    // The scene's values come from this configuration file (content folder), with the record's
    // field names; empty: the scene's own field values stand.
    std::string configFile;

    void on_create() override;

private:
    void read_config();
};

}  // namespace game
