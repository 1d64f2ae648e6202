// A scene's video button and its earned-reward listener on the long-lived controller.
#include "game/ads/RewardedVideoButton.h"

#include <spdlog/spdlog.h>

#include "game/ads/RewardedVideoController.h"
#include "game/outside/outside_services.h"
#include "packages/service_support/ad_stage.h"
#include "game/ads/RewardedVideoManager.h"

namespace game {

// Links a scene's video button to the long-lived rewarded-video objects. Creation adds a listener
// to the controller's reward list, ShowRewardedVideo names this button as the requester, and the
// reward event then comes back through EarnedReward. ShowAd goes to the manager instead and sets
// no requester.
void RewardedVideoButton::on_create() {
    RewardedVideoController* c = RewardedVideoController::Instance.get();
    if (!c) return;
    engine::EventListener l;
    l.target = engine::ComponentRef<engine::Component>(this);
    l.handler = [this] { EarnedReward(); };
    c->OnUserEarnedRewardEvent.add_listener(std::move(l));
    joined_ = true;
}

// The listener captures this button, and the controller can outlive it, so it must leave the list
// here. The requester is cleared only when it is this button, which keeps another button's pending
// request.
void RewardedVideoButton::on_destroy() {
    RewardedVideoController* c = RewardedVideoController::Instance.get();
    if (!joined_ || !c) return;
    remove_listeners_of(c->OnUserEarnedRewardEvent, *this);
    if (c->asked_by(*this)) c->forget_requester();
    joined_ = false;
}

void RewardedVideoButton::ShowRewardedVideo() {
    RewardedVideoController* c = RewardedVideoController::Instance.get();
    if (!c) {
        spdlog::warn("{}: no rewarded-video controller is running; no video for \"{}\"", describe(), whichReward);
        OnNoVideo.invoke();
        return;
    }
    c->show_for(*this, whichReward);
    notice_if_nothing_shows();
}

void RewardedVideoButton::ShowAd() {
    RewardedVideoManager* m = RewardedVideoManager::Instance.get();
    if (!m) {
        spdlog::warn("{}: no rewarded-video manager is running; no video for \"{}\"", describe(), whichReward);
        OnNoVideo.invoke();
        return;
    }
    m->ShowAd(whichReward);
    notice_if_nothing_shows();
}

// Call this only after the show attempt, because it judges by the state the attempt left behind. A
// missing stage counts as nothing shown, and so does a show call that returned early because
// rewarded ads are switched off.
void RewardedVideoButton::notice_if_nothing_shows() {
    // A shown video holds the game at once; nothing held means neither network had one ready.
    const pkg::service_support::AdStage* stage = outside_services(engine()).stage;
    if (!stage || !stage->holds_game()) OnNoVideo.invoke();
}

// Buttons share one reward list, so each one that joined hears the event and all but the requester
// return here. The requester is forgotten before the handlers run, so a handler that asks for
// another video keeps its new request.
void RewardedVideoButton::EarnedReward() {
    RewardedVideoController* c = RewardedVideoController::Instance.get();
    if (!c || !c->asked_by(*this)) return;
    c->forget_requester();
    OnUserEarnedReward.invoke();
}

void RewardedVideoButton::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name)
        .HR_FIELD(whichReward)
        .HR_FIELD(OnUserEarnedReward)
        .HR_FIELD(OnNoVideo)
        .HR_METHOD(ShowRewardedVideo)
        .HR_METHOD(ShowAd)
        .HR_METHOD(EarnedReward);
}

}  // namespace game
