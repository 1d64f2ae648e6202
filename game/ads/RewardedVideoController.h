// Rewarded video through network A's own rewarded ad object and network U's rewarded placement
// content; the outcome goes to the listeners of its seven event lists. One long-lived instance:
// listeners of later scenes join the lists through a RewardedVideoButton and leave with it.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/single_instance.h"
#include "engine/core/reflection.h"

namespace pkg::ads_a {
class RewardedAd;
}

namespace game {

class RewardedVideoController : public engine::Component {
    HR_COMPONENT(RewardedVideoController)

    static inline engine::SingleInstance<RewardedVideoController> Instance;

    std::shared_ptr<pkg::ads_a::RewardedAd> whichAd;
    engine::EventList OnAdLoadedEvent;
    engine::EventList OnAdFailedToLoadEvent;
    engine::EventList OnAdOpeningEvent;
    engine::EventList OnAdFailedToShowEvent;
    engine::EventList OnUserEarnedRewardEvent;
    engine::EventList OnAdClosedEvent;
    engine::EventList OnAdLeavingApplicationEvent;

    void ShowRewardedVideo(std::string whichReward);
    void RequestRewardedVideos();
    void RequestRewardedAd();
    // Network U's placement content ended; it grants nothing.
    void AdFinished(int result);

    // The video buttons of later scenes ask through these, so that a reward reaches only the
    // listener of the button that asked.
    void show_for(engine::Component& requester, std::string whichReward);
    bool asked_by(const engine::Component& c) const { return requester_.get_base() == &c; }
    void forget_requester() { requester_ = {}; }

    void on_create() override;
    void on_start() override;

private:
    engine::ComponentRefBase requester_;
};

// Takes every listener whose target is `c` out of `list` (a scene's listener that goes away).
void remove_listeners_of(engine::EventList& list, const engine::Component& c);

}  // namespace game
