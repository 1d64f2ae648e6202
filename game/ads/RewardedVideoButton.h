// A video button of a later scene: asks the long-lived rewarded-video objects for a video of one
// reward kind, and runs its own listeners when that video earns its reward. Its listener joins the
// controller's earned-reward list while the button exists and leaves it when its scene unloads,
// so a reward reaches only the button that asked (extra time never refuels the car as well).
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/reflection.h"

namespace game {

class RewardedVideoButton : public engine::Component {
    HR_COMPONENT(RewardedVideoButton)

    std::string whichReward;
    // The scene's handlers of the reward (Timer1.GetExtraTime_OnVideo, RefillTank.Refill_On_Video_Success...).
    engine::EventList OnUserEarnedReward;
    // Raised when neither network had a video to show (the panel's "no video" notice).
    engine::EventList OnNoVideo;

    // Through RewardedVideoController.ShowRewardedVideo; the reward comes back to OnUserEarnedReward.
    void ShowRewardedVideo();
    // Through RewardedVideoManager.ShowAd, which routes the reward itself ("Respawn").
    void ShowAd();

    void on_create() override;
    void on_destroy() override;

private:
    void EarnedReward();
    void notice_if_nothing_shows();
    bool joined_ = false;
};

}  // namespace game
