// The rewarded-video controller: its own rewarded ad, showing by priority, and its event lists.
#include "game/ads/RewardedVideoController.h"

#include "engine/core/object.h"
#include "game/ads/AdsDataManager.h"
#include "game/outside/outside_services.h"
#include "game/state/prefs.h"
#include "packages/ads_a/kestrel.h"
#include "packages/ads_u/orbit.h"

namespace game {


// Loads network A's rewarded ad, shows it or network U's placement in the configured order, and
// relays A's ad callbacks to event lists on the main thread. on_start makes the first request, and
// a later show uses whatever that request has loaded by then. show_for also records who asked,
// which lets listeners on the shared reward list tell whether the reward is theirs. A component
// that goes away is taken out by rebuilding the list without the listeners that target it.
void remove_listeners_of(engine::EventList& list, const engine::Component& c) {
    engine::EventList kept;
    for (const engine::EventListener& l : list.listeners())
        if (l.target.get_base() != &c) kept.add_listener(l);
    list = std::move(kept);
}

void RewardedVideoController::on_create() {
    if (!Instance.set_long_lived(*this)) return;
}

void RewardedVideoController::on_start() {
    if (AdsDataManager::Instance && AdsDataManager::Instance->RewardedAdsOnOff) RequestRewardedAd();
}

void RewardedVideoController::RequestRewardedVideos() { RequestRewardedAd(); }

// Each call creates a new ad object and overwrites whichAd, so the controller lets go of the
// previous one. The callbacks belong to the ad object and have to be attached again each time.
void RewardedVideoController::RequestRewardedAd() {
    AdsDataManager* r = AdsDataManager::Instance.get();
    if (!r || !r->RewardedAdsOnOff) return;
    guarded(*this, [&] {
        pkg::ads_a::Network& a = require_service(outside_services(engine()).network_a, "ad network A");
        // This path uses the real unit id also in test-unit mode.
        whichAd = pkg::ads_a::RewardedAd::create(a, r->KestrelRewardedID);
        whichAd->load(pkg::ads_a::AdRequest{});
        const MainHandoff to_main(*this);
        RewardedVideoController* self = this;
        // Builds a callback from a pointer to one of the event lists. The list itself is looked up
        // only when the main thread runs the task, so listeners that join after this request are
        // still called. The captures are copies because the callbacks outlive this function.
        auto raise = [to_main, self](engine::EventList RewardedVideoController::*list) {
            return [to_main, self, list] { to_main([self, list] { (self->*list).invoke(); }); };
        };
        whichAd->on_ad_loaded += raise(&RewardedVideoController::OnAdLoadedEvent);
        whichAd->on_ad_failed_to_load +=
            [f = raise(&RewardedVideoController::OnAdFailedToLoadEvent)](const pkg::ads_a::AdError&) { f(); };
        whichAd->on_ad_opening += raise(&RewardedVideoController::OnAdOpeningEvent);
        whichAd->on_ad_failed_to_show +=
            [f = raise(&RewardedVideoController::OnAdFailedToShowEvent)](const pkg::ads_a::AdError&) { f(); };
        whichAd->on_ad_closed += raise(&RewardedVideoController::OnAdClosedEvent);
        // The lists carry no arguments, so the reward's details are dropped here.
        whichAd->on_user_earned_reward +=
            [f = raise(&RewardedVideoController::OnUserEarnedRewardEvent)](const pkg::ads_a::Reward&) { f(); };
    });
}

// The requester is stored before the show so that it is in place when the reward arrives. A second
// request replaces the first, and only the latest asker matches asked_by.
void RewardedVideoController::show_for(engine::Component& requester, std::string whichReward) {
    requester_ = engine::ComponentRefBase(&requester);
    ShowRewardedVideo(std::move(whichReward));
}

// The reward name is saved before the checks, so it is stored even when no video follows.
void RewardedVideoController::ShowRewardedVideo(std::string whichReward) {
    write(keys::Rewarded, whichReward);
    AdsDataManager* r = AdsDataManager::Instance.get();
    if (!r || !r->RewardedAdsOnOff) return;
    guarded(*this, [&] {
        pkg::ads_u::Network& u = require_service(outside_services(engine()).network_u, "ad network U");
        const MainHandoff to_main(*this);
        RewardedVideoController* self = this;
        auto finish = [to_main, self](pkg::ads_u::ShowResult result) {
            to_main([self, result] { self->AdFinished(static_cast<int>(result)); });
        };
        // The cast gives null when the placement has no content or content of another type, and
        // both count as not ready. True means that show was called, not that the video was
        // watched.
        auto try_u = [&] {
            auto content = std::dynamic_pointer_cast<pkg::ads_u::ShowAdPlacementContent>(
                u.get_placement_content(r->orbitRewardedID));
            if (!content || !content->is_ready()) return false;
            content->show(finish);
            return true;
        };
        auto try_a = [&] {
            if (!whichAd || !whichAd->is_loaded()) return false;
            whichAd->show();
            return true;
        };
        // The order string must match exactly. With "UA" and U not ready, try_u returns false and
        // A's ad is tried; a value other than these two shows nothing.
        if (r->RewardedAds == "AU") {
            if (!try_a()) try_u();
        } else if (r->RewardedAds == "UA") {
            if (!try_u()) try_a();
        }
    });
}

void RewardedVideoController::AdFinished(int) {}

void RewardedVideoController::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name)
        .HR_FIELD(OnAdLoadedEvent)
        .HR_FIELD(OnAdFailedToLoadEvent)
        .HR_FIELD(OnAdOpeningEvent)
        .HR_FIELD(OnAdFailedToShowEvent)
        .HR_FIELD(OnUserEarnedRewardEvent)
        .HR_FIELD(OnAdClosedEvent)
        .HR_FIELD(OnAdLeavingApplicationEvent)
        .HR_METHOD(ShowRewardedVideo)
        .HR_METHOD(RequestRewardedVideos)
        .HR_METHOD(RequestRewardedAd)
        .HR_METHOD(AdFinished);
}

}  // namespace game
