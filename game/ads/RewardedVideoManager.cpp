// The rewarded-video manager: showing by priority, and the respawn reward.
#include "game/ads/RewardedVideoManager.h"

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "game/ads/AdsDataManager.h"
#include "game/ads/AdsStarter.h"
#include "game/outside/outside_services.h"
#include "game/state/prefs.h"
#include "packages/ads_a/kestrel.h"
#include "packages/ads_u/orbit.h"

namespace game {

// Shows a rewarded video from one of two networks and turns its completion into a respawn. ShowAd
// saves the reward name and sets isRewarded; the completion handler of whichever network played
// checks that flag, calls grant_reward and clears the flag. Callbacks from both networks are
// passed to the main thread before they touch the manager. The flag is static and reset on start,
// and it stays set after a skipped or failed video.
bool RewardedVideoManager::isRewarded = false;

namespace {

// Network U's callbacks come on its worker: each goes to the main thread first.
class ManagerListener : public pkg::ads_u::Listener {
public:
    ManagerListener(RewardedVideoManager& manager) : to_main_(manager), manager_(&manager) {}
    void on_ready(const std::string&) override {}
    void on_did_error(pkg::ads_u::ErrorCode, const std::string&) override {}
    void on_did_start(const std::string&) override {}
    // The id is copied into the task because the reference may be gone by the time the main thread
    // runs it. Copying the manager pointer keeps the task from depending on this listener object.
    void on_did_finish(const std::string& placement_id, pkg::ads_u::ShowResult result) override {
        RewardedVideoManager* m = manager_;
        to_main_([m, placement_id, result] { m->OnOrbitAdsDidFinish(placement_id, static_cast<int>(result)); });
    }

private:
    MainHandoff to_main_;
    RewardedVideoManager* manager_;
};

}  // namespace

void RewardedVideoManager::on_create() {
    if (!Instance.set_long_lived(*this)) return;
}

// The listener is kept in listener_ so that on_destroy can hand the very same object back for
// removal.
void RewardedVideoManager::on_start() {
    isRewarded = false;
    RegisterEvents();
    if (pkg::ads_u::Network* u = outside_services(engine()).network_u) {
        listener_ = std::make_shared<ManagerListener>(*this);
        u->add_listener(listener_);
    }
}

// listener_ is null when start-up found no network U, and then there is nothing to remove.
void RewardedVideoManager::on_destroy() {
    if (listener_)
        if (pkg::ads_u::Network* u = outside_services(engine()).network_u) u->remove_listener(listener_);
    listener_.reset();
}

// Handlers are appended, so a second call would attach them all again and each close would then
// request two new videos. Nothing is attached when the settings record or network A is absent.
void RewardedVideoManager::RegisterEvents() {
    AdsDataManager* r = AdsDataManager::Instance.get();
    pkg::ads_a::Network* a = outside_services(engine()).network_a;
    if (!r || !a) return;
    // The shared rewarded video is network A's one object, whether or not the first rewarded
    // request (half a second after start-up) has stored it in the record yet: without this the
    // manager, started on the first frame, would never hear a reward.
    if (!r->rewardBasedVideoAd) r->rewardBasedVideoAd = &a->reward_based_video();
    pkg::ads_a::RewardBasedVideoAd& ad = *r->rewardBasedVideoAd;
    const MainHandoff to_main(*this);
    RewardedVideoManager* self = this;
    // Wraps a handler without arguments so that it runs on the main thread.
    auto on = [to_main, self](void (RewardedVideoManager::*handler)()) {
        return [to_main, self, handler] { to_main([self, handler] { (self->*handler)(); }); };
    };
    ad.on_ad_loaded += on(&RewardedVideoManager::HandleRewardBasedVideoLoaded);
    // This callback needs its own wrapper because it carries data: the message is copied out of
    // the error, which may not live until the main thread runs the task.
    ad.on_ad_failed_to_load += [to_main, self](const pkg::ads_a::AdError& error) {
        to_main([self, message = error.message] { self->HandleRewardBasedVideoFailedToLoad(message); });
    };
    ad.on_ad_opening += on(&RewardedVideoManager::HandleRewardBasedVideoOpened);
    ad.on_ad_started += on(&RewardedVideoManager::HandleRewardBasedVideoStarted);
    ad.on_ad_rewarded += [f = on(&RewardedVideoManager::HandleRewardBasedVideoRewarded)](const pkg::ads_a::Reward&) { f(); };
    ad.on_ad_closed += on(&RewardedVideoManager::HandleRewardBasedVideoClosed);
    ad.on_ad_leaving_application += on(&RewardedVideoManager::HandleRewardBasedVideoLeftApplication);
}

// The reward name and the flag are set before either network is tried, so both are in place
// whenever a completion callback arrives. They are also set when no video can be shown.
void RewardedVideoManager::ShowAd(std::string whichReward) {
    write(keys::Reward, whichReward);
    spdlog::info("VideoIsStarted");
    isRewarded = true;
    AdsDataManager* r = AdsDataManager::Instance.get();
    const OutsideServices& svc = outside_services(engine());
    if (!r) return;
    // Each attempt reports whether it called show, which is what decides if the other network gets
    // its turn.
    auto try_a = [&] {
        if (r->rewardBasedVideoAd && r->rewardBasedVideoAd->is_loaded()) {
            r->rewardBasedVideoAd->show();
            return true;
        }
        return false;
    };
    auto try_u = [&] {
        if (svc.network_u && svc.network_u->is_ready(r->orbitRewardedID)) {
            svc.network_u->show(r->orbitRewardedID);
            return true;
        }
        return false;
    };
    // With "AU", U is tried only if A has no loaded video. A string other than these two shows
    // nothing.
    if (r->RewardedAds == "AU") {
        if (!try_a()) try_u();
    } else if (r->RewardedAds == "UA") {
        if (!try_u()) try_a();
    }
}

void RewardedVideoManager::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
    spdlog::info("HandleRewardBasedVideoFailedToLoad event received with message: {}", message);
}

// Drops a reward for a video that ShowAd did not ask for. Clearing the flag afterwards means a
// repeated callback for the same video grants nothing.
void RewardedVideoManager::HandleRewardBasedVideoRewarded() {
    if (!isRewarded) return;
    grant_reward();
    isRewarded = false;
}

// Runs after every close, rewarded or not, to ask for the next shared video, since the one just
// shown is used up.
void RewardedVideoManager::HandleRewardBasedVideoClosed() {
    if (AdsStarter::Instance) guarded(*this, [&] { AdsStarter::Instance->RequestRewardBasedVideo(); });
}

// Suppose ShowAd("Respawn") leads to a skipped video: result 1 returns quietly and isRewarded
// stays true. An interstitial that later plays to its end arrives with result 2 and passes the
// flag check, but its placement id differs from orbitRewardedID, so no respawn follows.
void RewardedVideoManager::OnOrbitAdsDidFinish(const std::string& placementId, int result) {
    if (result == static_cast<int>(pkg::ads_u::ShowResult::failed)) {
        spdlog::warn("The ad did not finish due to an error.");
        return;
    }
    if (result != static_cast<int>(pkg::ads_u::ShowResult::finished) || !isRewarded) return;
    // Only the rewarded placement earns the stored reward: an interstitial video of a panel that
    // plays to its end after a skipped rewarded one must not respawn the player behind it.
    AdsDataManager* r = AdsDataManager::Instance.get();
    if (!r || placementId != r->orbitRewardedID) return;
    grant_reward();
    isRewarded = false;
}

// Reward names other than "Respawn" do nothing here, though the callers still clear the flag.
// ReSpawn is written before the scene load so that the reloaded level can find it.
void RewardedVideoManager::grant_reward() {
    if (read(keys::Reward) != "Respawn") return;
    write(keys::ReSpawn, 1);
    engine().load_scene(k_gameplay_build_index);
}

void RewardedVideoManager::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name)
        .HR_METHOD(ShowAd)
        .HR_METHOD(RegisterEvents)
        .HR_METHOD(HandleRewardBasedVideoRewarded)
        .HR_METHOD(HandleRewardBasedVideoClosed);
}

}  // namespace game
