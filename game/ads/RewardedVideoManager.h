// Rewarded video through network A's shared rewarded video and network U's rewarded placement; it
// routes the reward itself: the respawn reward reloads the level at the checkpoint. One long-lived
// instance.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/single_instance.h"
#include "engine/core/reflection.h"

namespace pkg::ads_u {
class Listener;
}

namespace game {

class RewardedVideoManager : public engine::Component {
    HR_COMPONENT(RewardedVideoManager)

    static inline engine::SingleInstance<RewardedVideoManager> Instance;
    // True from ShowAd until a reward is granted.
    static bool isRewarded;

    void ShowAd(std::string whichReward);
    void RegisterEvents();

    // Network A's shared rewarded video, on the main thread.
    void HandleRewardBasedVideoLoaded() {}
    void HandleRewardBasedVideoFailedToLoad(const std::string& message);
    void HandleRewardBasedVideoOpened() {}
    void HandleRewardBasedVideoStarted() {}
    void HandleRewardBasedVideoRewarded();
    void HandleRewardBasedVideoClosed();
    void HandleRewardBasedVideoLeftApplication() {}

    // Network U's listener, on the main thread. `result`: failed 0, skipped 1, finished 2.
    void OnOrbitAdsDidFinish(const std::string& placementId, int result);

    void on_create() override;
    void on_start() override;
    void on_destroy() override;

    static constexpr int k_gameplay_build_index = 3;

private:
    void grant_reward();
    std::shared_ptr<pkg::ads_u::Listener> listener_;
};

}  // namespace game
