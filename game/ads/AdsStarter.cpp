// Ad start-up and pre-loading, with network A's banner and interstitial events.
#include "game/ads/AdsStarter.h"

#include <spdlog/spdlog.h>

#include "engine/core/object.h"
#include "game/ads/AdsDataManager.h"
#include "game/outside/outside_services.h"
#include "packages/ads_a/kestrel.h"
#include "packages/ads_u/orbit.h"
#include "packages/analytics/sinks.h"

namespace game {

namespace {
// Starts both ad networks and, after a short delay, loads the ads that the settings record
// switches on. The Request methods choose a slot, unit id and handler table, then request_banner
// or request_interstitial replaces whatever the slot held with a newly created, subscribed and
// loading ad. The slots live in AdsDataManager, which is how AdsController and BannerTransformer
// reach the ads made here. Network A's events come back through subscribe to the member handlers,
// and an interstitial's closed handler starts the next request for its slot.
constexpr double k_request_delay = 0.5;  // InitAds to RequestAds, in game seconds

// Entries are positional and share one pointer type, so the compiler cannot notice two handlers
// being swapped.
const AdsStarter::Handlers k_small{&AdsStarter::SmallBannerLoaded, &AdsStarter::SmallBannerFailedToLoad,
                                   &AdsStarter::SmallBannerOpened, &AdsStarter::SmallBannerClosed,
                                   &AdsStarter::SmallBannerLeavingApplication};
const AdsStarter::Handlers k_medium{&AdsStarter::MediumBannerLoaded, &AdsStarter::MediumBannerFailedToLoad,
                                    &AdsStarter::MediumBannerOpened, &AdsStarter::MediumBannerClosed,
                                    &AdsStarter::MediumBannerLeavingApplication};
const AdsStarter::Handlers k_large{&AdsStarter::LargeBannerLoaded, &AdsStarter::LargeBannerFailedToLoad,
                                   &AdsStarter::LargeBannerOpened, &AdsStarter::LargeBannerClosed,
                                   &AdsStarter::LargeBannerLeavingApplication};
// AdaptiveBannerLoaded is the one banner handler with a body; the rest of the banner handlers are
// empty.
const AdsStarter::Handlers k_adaptive{&AdsStarter::AdaptiveBannerLoaded, &AdsStarter::AdaptiveBannerFailedToLoad,
                                      &AdsStarter::AdaptiveBannerOpened, &AdsStarter::AdaptiveBannerClosed,
                                      &AdsStarter::AdaptiveBannerLeavingApplication};
// For interstitials the fourth entry does the work, because the closed handler requests a new ad.
// In the opened position it would destroy the ad while it is on show.
const AdsStarter::Handlers k_splash{&AdsStarter::SplashInterLoaded, &AdsStarter::SplashInterFailedToLoad,
                                    &AdsStarter::SplashInterOpened, &AdsStarter::SplashInterClosed,
                                    &AdsStarter::SplashInterLeavingApplication};
const AdsStarter::Handlers k_level_loading{
    &AdsStarter::LevelLoadinghInterLoaded, &AdsStarter::LevelLoadingInterFailedToLoad,
    &AdsStarter::LevelLoadingInterOpened, &AdsStarter::LevelLoadingInterClosed,
    &AdsStarter::LevelLoadingInterLeavingApplication};
const AdsStarter::Handlers k_fail{&AdsStarter::FailPanelInterLoaded, &AdsStarter::FailPanelInterFailedToLoad,
                                  &AdsStarter::FailPanelInterOpened, &AdsStarter::FailPanelInterClosed,
                                  &AdsStarter::FailPanelInterLeavingApplication};
const AdsStarter::Handlers k_complete{&AdsStarter::CompletePanelInterLoaded,
                                      &AdsStarter::CompletePanelInterFailedToLoad,
                                      &AdsStarter::CompletePanelInterOpened, &AdsStarter::CompletePanelInterClosed,
                                      &AdsStarter::CompletePanelInterLeavingApplication};
const AdsStarter::Handlers k_pause{&AdsStarter::PausePanelInterLoaded, &AdsStarter::PausePanelInterFailedToLoad,
                                   &AdsStarter::PausePanelInterOpened, &AdsStarter::PausePanelInterClosed,
                                   &AdsStarter::PausePanelInterLeavingApplication};

// Subscribes the five handlers of one ad; each runs on the main thread.
template <class Ad>
void subscribe(AdsStarter& self, Ad& ad, const AdsStarter::Handlers& h) {
    // Copied by value into each closure, since the events fire long after this function's locals
    // are gone.
    const MainHandoff to_main(self);
    AdsStarter* s = &self;
    // Works in two layers: the outer call binds one member pointer and returns the closure that
    // the event stores. When the event fires, that closure hands a second one to to_main, which
    // makes the member call.
    auto on = [to_main, s](AdsStarter::Handler handler) {
        return [to_main, s, handler] { to_main([s, handler] { (s->*handler)(); }); };
    };
    ad.on_ad_loaded += on(h.loaded);
    // This event carries an error argument that the others lack. The wrapper drops it, so the
    // failed handler can have the same signature as the rest.
    ad.on_ad_failed_to_load += [f = on(h.failed)](const pkg::ads_a::AdError&) { f(); };
    ad.on_ad_opening += on(h.opened);
    ad.on_ad_closed += on(h.closed);
    ad.on_ad_leaving_application += on(h.leaving);
}
}  // namespace


void AdsStarter::on_create() {
    if (!Instance.set_long_lived(*this)) return;
}

// Progression analytics starts with the component itself and does not depend on InitAds being
// called.
void AdsStarter::on_start() {
    guarded(*this, [&] {
        require_service(outside_services(engine()).progression, "the progression analytics service").initialize();
    });
}

// Looks the record up on each call instead of caching it. It throws when there is no record, so
// call it inside a guarded block or from code whose caller has one.
AdsDataManager& AdsStarter::record() const {
    return require_service(AdsDataManager::Instance.get(), "the ad settings record");
}

// Each step has its own guarded block, so a failure in network A still lets network U start and
// the delayed request be scheduled.
void AdsStarter::InitAds() {
    const OutsideServices& svc = outside_services(engine());
    // Test ad units win when both test modes are on. The flag is cleared in the record itself, so
    // the check below and later readers see the same choice.
    if (AdsDataManager* r = AdsDataManager::Instance.get(); r && r->kestrelTestMode_TestAdUnits)
        r->kestrelTestMode_RealAdUnits = false;
    guarded(*this, [&] {
        AdsDataManager& r = record();
        pkg::ads_a::Network& a = require_service(svc.network_a, "ad network A");
        // Test device ids are passed only in the mode that uses real ad units, and before
        // initialize so that they are in place when the network starts.
        if (r.kestrelTestMode_RealAdUnits) a.set_request_configuration({r.testDeviceIDs});
        // The completion callback is empty, so nothing waits for network A to report back; only
        // the fixed delay below separates start-up from the first requests.
        a.initialize([](const pkg::ads_a::InitializationStatus&) {});
    });
    guarded(*this, [&] {
        AdsDataManager& r = record();
        require_service(svc.network_u, "ad network U").initialize(r.orbitAppID, r.orbitTestMode);
    });
    // The method is given by name, so renaming RequestAds means changing this string as well.
    guarded(*this, [&] { call_later("RequestAds", k_request_delay); });
}

// The banner and interstitial requests catch their own failures, so one that fails does not stop
// those after it. The rewarded video has no such guard and comes last, where its exception skips
// no other request.
void AdsStarter::RequestAds() {
    guarded(*this, [&] {
        AdsDataManager& r = record();
        if (r.SmallBannerAdsOnOff) RequestSmallBanner();
        if (r.MediumBannerAdsOnOff) RequestMediumBanner();
        if (r.LargeBannerAdsOnOff) RequestLargeBanner();
        if (r.AdaptiveBannerAdsOnOff) RequestAdaptiveBanner();
        if (r.SplashLoadingAdsOnOff) RequestSplashInterstitial();
        if (r.LevelLoadingAdsOnOff) RequestLevelLoadingInterstitial();
        if (r.FailAdsOnOff) RequestFailPanelInterstitial();
        if (r.PauseAdsOnOff) RequestPausePanelInterstitial();
        if (r.CompleteAdsOnOff) RequestCompletePanelInterstitial();
        if (r.RewardedAdsOnOff) RequestRewardBasedVideo();
    });
}

// slot refers to the record's own pointer, so assigning it changes the banner that other
// components see. position is an AdPosition passed as an int and cast back when the view is
// created.
void AdsStarter::request_banner(std::shared_ptr<pkg::ads_a::BannerView>& slot, bool adaptive, int width, int height,
                                const std::string& own_id, int position, const Handlers& handlers) {
    guarded(*this, [&] {
        AdsDataManager& r = record();
        pkg::ads_a::Network& a = require_service(outside_services(engine()).network_a, "ad network A");
        // The old banner is destroyed and the slot emptied before a new one is made. If creation
        // then throws, the slot is null, which readers check for, and does not point at a
        // destroyed view.
        if (slot) {
            slot->destroy();
            slot.reset();
        }
        // An adaptive banner ignores width and height and takes its size from the network for the
        // orientation at the time of the request.
        const pkg::ads_a::AdSize size =
            adaptive ? a.current_orientation_anchored_adaptive_full_width() : pkg::ads_a::AdSize::of(width, height);
        // In test mode all four banners use the same test unit, whatever their own ids are.
        const std::string& unit = r.kestrelTestMode_TestAdUnits ? r.kestrelBannerTestId : own_id;
        slot = pkg::ads_a::BannerView::create(a, unit, size, static_cast<pkg::ads_a::AdPosition>(position));
        // Handlers go on before load, so an event raised during loading is not missed.
        subscribe(*this, *slot, handlers);
        slot->load(pkg::ads_a::AdRequest{});
        // The banner loads out of sight; BannerTransformer shows it when a panel asks for it.
        slot->hide();
    });
}

void AdsStarter::RequestSmallBanner() {
    spdlog::info("SmallBanner is Requested");
    // The arguments are read from the record, so it has to be checked before the call. Without
    // one, record() is called just to raise the usual failure inside a guarded block; the other
    // banner and interstitial requests do the same.
    if (AdsDataManager* r = AdsDataManager::Instance.get())
        request_banner(r->smallBanner, false, r->smallBannerWidth, r->smallBannerHeight, r->smallBannerID,
                       static_cast<int>(r->smallBannerPosition), k_small);
    else
        guarded(*this, [&] { record(); });
}

// Only the small banner's request has a log line ("SmallBanner is Requested"): the game has always
// logged that one and no other size, and the start-up scenario counts exactly one such line.
void AdsStarter::RequestMediumBanner() {
    if (AdsDataManager* r = AdsDataManager::Instance.get())
        request_banner(r->mediumBanner, false, r->mediumBannerWidth, r->mediumBannerHeight, r->mediumBannerID,
                       static_cast<int>(r->mediumBannerPosition), k_medium);
    else
        guarded(*this, [&] { record(); });
}

void AdsStarter::RequestLargeBanner() {
    if (AdsDataManager* r = AdsDataManager::Instance.get())
        request_banner(r->largeBanner, false, r->largeBannerWidth, r->largeBannerHeight, r->largeBannerID,
                       static_cast<int>(r->largeBannerPosition), k_large);
    else
        guarded(*this, [&] { record(); });
}

// The two zeros are placeholders, since the adaptive flag makes request_banner ignore them.
void AdsStarter::RequestAdaptiveBanner() {
    if (AdsDataManager* r = AdsDataManager::Instance.get())
        request_banner(r->adaptiveBanner, true, 0, 0, r->adaptiveBannerID,
                       static_cast<int>(r->adaptiveBannerPosition), k_adaptive);
    else
        guarded(*this, [&] { record(); });
}

void AdsStarter::AdaptiveBannerLoaded() {
    spdlog::info("HandleAdLoaded event received");
    // The slot can be empty here if a later request dropped the banner and then failed to create
    // its replacement.
    if (AdsDataManager* r = AdsDataManager::Instance.get(); r && r->adaptiveBanner)
        spdlog::info("Ad Height: {}, width: {}", r->adaptiveBanner->height_in_pixels(),
                     r->adaptiveBanner->width_in_pixels());
}

// Follows the same steps as request_banner but needs no hide, because an interstitial appears only
// when AdsController calls show on it. After a close, the slot still holds the used ad, which is
// destroyed here; its replacement is a new object and needs its handlers subscribed again.
void AdsStarter::request_interstitial(std::shared_ptr<pkg::ads_a::InterstitialAd>& slot, const std::string& own_id,
                                      const Handlers& handlers) {
    guarded(*this, [&] {
        AdsDataManager& r = record();
        pkg::ads_a::Network& a = require_service(outside_services(engine()).network_a, "ad network A");
        if (slot) {
            slot->destroy();
            slot.reset();
        }
        const std::string& unit = r.kestrelTestMode_TestAdUnits ? r.kestrelInterTestId : own_id;
        slot = pkg::ads_a::InterstitialAd::create(a, unit);
        subscribe(*this, *slot, handlers);
        slot->load(pkg::ads_a::AdRequest{});
    });
}

// Runs from RequestAds and again from SplashInterClosed. The second path does not look at the
// on/off switch; ShowInterstital checks that when the ad is due to be shown.
void AdsStarter::RequestSplashInterstitial() {
    spdlog::info("Inter is Requested");
    if (AdsDataManager* r = AdsDataManager::Instance.get())
        request_interstitial(r->SplashLoadingInterstitial, r->splashInterstitialID, k_splash);
    else
        guarded(*this, [&] { record(); });
}

// Unlike the other four interstitials, this request logs no "Inter is Requested": the game has always
// left it out, and the start-up scenario counts four such lines, one per other slot.
void AdsStarter::RequestLevelLoadingInterstitial() {
    if (AdsDataManager* r = AdsDataManager::Instance.get())
        request_interstitial(r->LevelLoadingInterstitial, r->levelLoadingInterstitialID, k_level_loading);
    else
        guarded(*this, [&] { record(); });
}

void AdsStarter::RequestFailPanelInterstitial() {
    spdlog::info("Inter is Requested");
    if (AdsDataManager* r = AdsDataManager::Instance.get())
        request_interstitial(r->FailInterstitial, r->failPanelInterstitialID, k_fail);
    else
        guarded(*this, [&] { record(); });
}

void AdsStarter::RequestPausePanelInterstitial() {
    spdlog::info("Inter is Requested");
    if (AdsDataManager* r = AdsDataManager::Instance.get())
        request_interstitial(r->PasueInterstitial, r->pausePanelInterstitialID, k_pause);
    else
        guarded(*this, [&] { record(); });
}

void AdsStarter::RequestCompletePanelInterstitial() {
    spdlog::info("Inter is Requested");
    if (AdsDataManager* r = AdsDataManager::Instance.get())
        request_interstitial(r->CompleteInterstitial, r->completePanelInterstitialID, k_complete);
    else
        guarded(*this, [&] { record(); });
}

void AdsStarter::RequestRewardBasedVideo() {
    // No guard of its own: RequestAds's block, or the caller's, catches what it throws.
    AdsDataManager& r = record();
    pkg::ads_a::Network& a = require_service(outside_services(engine()).network_a, "ad network A");
    // Kept as a plain pointer to the object network A hands out, unlike the shared_ptr slots.
    // Nothing here destroys it, and a repeated request loads on whatever the network returns then.
    r.rewardBasedVideoAd = &a.reward_based_video();
    // The unit id is given at load time here, whereas banners and interstitials receive theirs on
    // creation.
    r.rewardBasedVideoAd->load(pkg::ads_a::AdRequest{},
                               r.kestrelTestMode_TestAdUnits ? r.kestrelRewardedTestId : r.KestrelRewardedID);
}

// The event handlers are not registered, as subscribe reaches them through member pointers.
void AdsStarter::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name)
        .HR_METHOD(InitAds)
        .HR_METHOD(RequestAds)
        .HR_METHOD(RequestSmallBanner)
        .HR_METHOD(RequestMediumBanner)
        .HR_METHOD(RequestLargeBanner)
        .HR_METHOD(RequestAdaptiveBanner)
        .HR_METHOD(RequestSplashInterstitial)
        .HR_METHOD(RequestLevelLoadingInterstitial)
        .HR_METHOD(RequestFailPanelInterstitial)
        .HR_METHOD(RequestPausePanelInterstitial)
        .HR_METHOD(RequestCompletePanelInterstitial)
        .HR_METHOD(RequestRewardBasedVideo);
}

}  // namespace game
