// One place that names every component of game/play for content files.
#include "game/play/register.h"

// Field codecs of component references need the complete types.
#include "engine/anim/animator.h"
#include "engine/audio/audio_components.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/play/CheckPoint.h"
#include "game/play/CoinsCollection.h"
#include "game/play/GameController.h"
#include "game/play/HideObject.h"
#include "game/play/LevelComplete.h"
#include "game/play/LevelCompleteReward.h"
#include "game/play/LevelFail.h"
#include "game/play/ModeStages.h"
#include "game/play/OutOfTime.h"
#include "game/play/PanelSwitch.h"
#include "game/play/ParkingInOutChecker.h"
#include "game/play/PlayerController.h"
#include "game/play/RefillTank.h"
#include "game/play/Respawn.h"
#include "game/play/ShowBalance.h"
#include "game/play/TimeUpPanel.h"
#include "game/play/Timer1.h"

namespace game {

namespace {

void register_game_controller(engine::TypeRegistry& types) {
    using G = GameController;
    types.add<G>("GameController")
        .field("player", &G::player)
        .field("destroyedplayers", &G::destroyedplayers)
        .field("Levels_SpawnPoints", &G::Levels_SpawnPoints)
        .field("destroyedcam", &G::destroyedcam)
        .field("Levels", &G::Levels)
        .field("carCamera", &G::carCamera)
        .field("pausePanel", &G::pausePanel)
        .field("settingPanel", &G::settingPanel)
        .field("loadingPanel", &G::loadingPanel)
        .field("loadingImg", &G::loadingImg)
        .field("gamePlayUI", &G::gamePlayUI)
        .field("voulmeSlider", &G::voulmeSlider)
        .field("coinsText", &G::coinsText)
        .field("counterTexts", &G::counterTexts)
        .field("RespawnPanel", &G::RespawnPanel)
        .field("levelFailPanel", &G::levelFailPanel)
        .field("checkPointText", &G::checkPointText)
        .field("LevelComplete", &G::LevelComplete)
        .field("healthSlider", &G::healthSlider)
        .field("CheckPointUI", &G::CheckPointUI)
        .field("WinParticle", &G::WinParticle)
        .field("levelNo", &G::levelNo)
        .field("girl", &G::girl)
        .field("girl1", &G::girl1)
        .field("helicopterlvl3", &G::helicopterlvl3)
        .field("helicop", &G::helicop)
        .field("helicam", &G::helicam)
        .field("othersounds", &G::othersounds)
        .field("blast", &G::blast)
        .field("colision", &G::colision)
        .field("go", &G::go)
        .field("pickupobj", &G::pickupobj)
        .field("isFail", &G::isFail)
        .method("SetMobileController", &G::SetMobileController)
        .method("SetSlider", &G::SetSlider)
        .method("SoundSetting", &G::SoundSetting)
        .method("SettingMethod", &G::SettingMethod)
        .method("CloseSettingMethod", &G::CloseSettingMethod)
        .method("PuseMethod", &G::PuseMethod)
        .method("ResumeButton", &G::ResumeButton)
        .method("HomeButton", &G::HomeButton)
        .method("ReplayBUtton", &G::ReplayBUtton)
        .method("NextBUtton", &G::NextBUtton)
        .method("NextLevel_Click", &G::NextLevel_Click)
        .method("loadnext", &G::loadnext)
        .method("loadhome", &G::loadhome)
        .method("Set_Levels", &G::Set_Levels)
        .method("SetPlayerPosition", &G::SetPlayerPosition)
        .method("LevelCompleteMethod", &G::LevelCompleteMethod)
        .method("findCarController", &G::findCarController)
        .method("RestCar", &G::RestCar)
        .method("StartEngine", &G::StartEngine)
        .method("AddCoins", &G::AddCoins)
        .method("ShowCoins", &G::ShowCoins)
        .method("GetExtraTime", &G::GetExtraTime)
        .method("Back_GetExtraTime", &G::Back_GetExtraTime)
        .method("dest", &G::dest)
        .method("fail", &G::fail)
        .method("OpenPromotedGame", &G::OpenPromotedGame)
        .method("heliparent", &G::heliparent)
        .method("heliunparent", &G::heliunparent)
        .method("startgirl12", &G::startgirl12)
        .method("gomusic", &G::gomusic)
        .method("startgirlgo", &G::startgirlgo)
        .method("girlrotationoff", &G::girlrotationoff);
}

void register_car_events(engine::TypeRegistry& types) {
    using P = PlayerController;
    types.add<P>("PlayerController")
        .field("slider", &P::slider)
        .field("levelComplete", &P::levelComplete)
        .field("LevelFail", &P::LevelFail)
        .field("passengers_TrainigMode", &P::passengers_TrainigMode)
        .field("passengers_CarrierMode", &P::passengers_CarrierMode)
        .field("passengers_TimeTrail", &P::passengers_TimeTrail)
        .field("passengers_TrainigMode_hide", &P::passengers_TrainigMode_hide)
        .field("passengers_CarrierMode_Hide", &P::passengers_CarrierMode_Hide)
        .field("passengers_TimeTrail_hide", &P::passengers_TimeTrail_hide)
        .field("passengers_CarrierMode_DropPoint", &P::passengers_CarrierMode_DropPoint)
        .field("passengers_TimeTrail_DropPoint", &P::passengers_TimeTrail_DropPoint)
        .field("pickPointsCarrierMode", &P::pickPointsCarrierMode)
        .field("DropPointsCarrierMode", &P::DropPointsCarrierMode)
        .field("pickPointsTimeTrailMode", &P::pickPointsTimeTrailMode)
        .field("DropPointsTimeTrailMode", &P::DropPointsTimeTrailMode)
        .field("LastCamera", &P::LastCamera)
        .field("carDoorLeft", &P::carDoorLeft)
        .field("ScreenBlack", &P::ScreenBlack)
        .field("carInPoint", &P::carInPoint)
        .field("isCompletePoint", &P::isCompletePoint)
        .field("carDoorOpenAnimator", &P::carDoorOpenAnimator)
        .field("cashPanel", &P::cashPanel)
        .field("sounds", &P::sounds)
        .field("cameraAudioListner", &P::cameraAudioListner)
        .method("LevelCompleted", &P::LevelCompleted)
        .method("LevelFailMethod", &P::LevelFailMethod)
        .method("WaitForLevelFail", &P::WaitForLevelFail)
        .method("WaitForLevelComplete", &P::WaitForLevelComplete)
        .method("waitForCashPanel", &P::waitForCashPanel)
        .method("CarInAnimation", &P::CarInAnimation)
        .method("GoForDropPoint", &P::GoForDropPoint)
        .method("CarOutAnimationFinal", &P::CarOutAnimationFinal)
        .method("ParkingSlider", &P::ParkingSlider)
        .method("ScreenBlackMethod", &P::ScreenBlackMethod)
        .method("Park_Car", &P::Park_Car);
    types.add<ParkingInOutChecker>("ParkingInOutChecker")
        .field("isCarInPoint", &ParkingInOutChecker::isCarInPoint)
        .field("isLevelCompletePoint", &ParkingInOutChecker::isLevelCompletePoint);
    types.add<HideObject>("HideObject").field("time", &HideObject::time).method("HideThis", &HideObject::HideThis);
}

void register_completion(engine::TypeRegistry& types) {
    types.add<LevelFail>("LevelFail")
        .field("isComplete", &LevelFail::isComplete)
        .method("BrakeDown", &LevelFail::BrakeDown)
        .method("BrakeUp", &LevelFail::BrakeUp);
    using R = LevelCompleteReward;
    types.add<R>("LevelCompleteReward")
        .field("earndCoins", &R::earndCoins)
        .field("totalCoinsText", &R::totalCoinsText)
        .field("previousCoinsText", &R::previousCoinsText)
        .field("trainingModeCoins", &R::trainingModeCoins)
        .field("CarrierModeCoins", &R::CarrierModeCoins)
        .field("TimeTrailModeCoins", &R::TimeTrailModeCoins)
        .field("coinAudioSource", &R::coinAudioSource);
    types.add<CoinsCollection>("CoinsCollection").field("coinsParticle", &CoinsCollection::coinsParticle);
    types.add<LevelComplete>("LevelComplete");
}

void register_time_limit(engine::TypeRegistry& types) {
    types.add<Timer1>("Timer1")
        .field("minutes", &Timer1::minutes)
        .field("seconds", &Timer1::seconds)
        .field("time", &Timer1::time)
        .field("trainigMode_Time", &Timer1::trainigMode_Time)
        .field("isGameStarted", &Timer1::isGameStarted)
        .field("outofTimeText", &Timer1::outofTimeText)
        .field("isOutOftime", &Timer1::isOutOftime)
        .method("outOfTime", &Timer1::outOfTime)
        .method("GetExtraTime_OnCoins", &Timer1::GetExtraTime_OnCoins)
        .method("GetExtraTime_OnVideo_Call", &Timer1::GetExtraTime_OnVideo_Call)
        .method("GetExtraTime_OnVideo", &Timer1::GetExtraTime_OnVideo);
    types.add<OutOfTime>("OutOfTime")
        .field("circlebar", &OutOfTime::circlebar)
        .field("levelFailPanel", &OutOfTime::levelFailPanel);
    types.add<TimeUpPanel>("TimeUpPanel")
        .field("timer", &TimeUpPanel::timer)
        .field("clock", &TimeUpPanel::clock)
        .field("display", &TimeUpPanel::display)
        .field("panel", &TimeUpPanel::panel)
        .field("circlebar", &TimeUpPanel::circlebar)
        .field("offer_seconds", &TimeUpPanel::offer_seconds);
}

void register_respawn(engine::TypeRegistry& types) {
    types.add<CheckPoint>("CheckPoint");
    types.add<Respawn>("Respawn")
        .field("circlebar", &Respawn::circlebar)
        .field("levelFailPanel", &Respawn::levelFailPanel)
        .field("RespawnPosition", &Respawn::RespawnPosition)
        .field("player", &Respawn::player)
        .method("ResPawnPlayer_OnCoins", &Respawn::ResPawnPlayer_OnCoins)
        .method("ReSpwanOnVideo", &Respawn::ReSpwanOnVideo)
        .method("ResPawnPlayer", &Respawn::ResPawnPlayer)
        .method("RespwanCount", &Respawn::RespwanCount);
    types.add<RefillTank>("RefillTank")
        .field("NotEnoughCoins", &RefillTank::NotEnoughCoins)
        .method("Refill_On_Coins", &RefillTank::Refill_On_Coins)
        .method("Refill_On_Video", &RefillTank::Refill_On_Video)
        .method("Refill_On_Video_Success", &RefillTank::Refill_On_Video_Success);
    types.add<ModeStages>("ModeStages").field("stages", &ModeStages::stages);
    types.add<ShowBalance>("ShowBalance");
    types.add<PanelSwitch>("PanelSwitch")
        .field("panel", &PanelSwitch::panel)
        .field("hide_hud", &PanelSwitch::hide_hud)
        .method("Show", &PanelSwitch::Show)
        .method("Hide", &PanelSwitch::Hide);
}

}  // namespace

void register_play_types(engine::TypeRegistry& types) {
    register_game_controller(types);
    register_car_events(types);
    register_completion(types);
    register_time_limit(types);
    register_respawn(types);
}

}  // namespace game
