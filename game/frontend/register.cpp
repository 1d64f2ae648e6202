// One place that names every component of game/frontend for content files.
#include "game/frontend/register.h"

// Full types of every component a field below refers to: the field readers check them.
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

#include "game/frontend/CarCard.h"
#include "game/frontend/CarRotate.h"
#include "game/frontend/CarSelection.h"
#include "game/frontend/LevelSelection.h"
#include "game/frontend/LoadingBarWatch.h"
#include "game/frontend/MenuController.h"
#include "game/frontend/ModeSelection.h"
#include "game/frontend/levels_positions.h"

// Consent, splash and share.
#include "game/frontend/GDPRCompliance.h"
#include "game/frontend/ShareAppLink.h"
#include "game/frontend/SplashVideo.h"

namespace game {

void register_frontend_types(engine::TypeRegistry& types) {
    types.add<MenuController>("MenuController")
        .field("allScreens", &MenuController::allScreens)
        .field("volumeSlider", &MenuController::volumeSlider)
        .field("coinBalance", &MenuController::coinBalance)
        .field("controlMarks", &MenuController::controlMarks)
        .method("SetSlider", &MenuController::SetSlider)
        .method("AdjustVolume", &MenuController::AdjustVolume)
        .method("SetScreens", &MenuController::SetScreens)
        .method("SetMobileController", &MenuController::SetMobileController)
        .method("EixtGame", &MenuController::EixtGame)
        .method("MoreGame", &MenuController::MoreGame)
        .method("RateUs", &MenuController::RateUs);

    types.add<ModeSelection>("ModeSelection")
        .field("lockCarrierMode", &ModeSelection::lockCarrierMode)
        .field("LockTimeTrai", &ModeSelection::LockTimeTrai)
        .field("ButtonCarrierMode", &ModeSelection::ButtonCarrierMode)
        .field("ButtonTimeTrailMode", &ModeSelection::ButtonTimeTrailMode);

    types.add<LevelSelection>("LevelSelection")
        .field("Levels", &LevelSelection::Levels)
        .field("tLevels_lock", &LevelSelection::tLevels_lock)
        .field("unlockbtn1", &LevelSelection::unlockbtn1)
        .method("Unlock_Levels", &LevelSelection::Unlock_Levels)
        .method("SetCurrentLevel", &LevelSelection::SetCurrentLevel)
        .method("LoadingBar", &LevelSelection::LoadingBar)
        .method("loadlvl", &LevelSelection::loadlvl)
        .method("LoadingBarProgress", &LevelSelection::LoadingBarProgress)
        .method("LoadScene", &LevelSelection::LoadScene);

    types.add<levels_positions>("levels_positions")
        .field("startpositionsM1", &levels_positions::startpositionsM1)
        .field("startpositionsM2", &levels_positions::startpositionsM2)
        .field("startpositionsM3", &levels_positions::startpositionsM3)
        .field("levelsMode1", &levels_positions::levelsMode1)
        .field("levelsMode2", &levels_positions::levelsMode2)
        .field("levelsMode3", &levels_positions::levelsMode3)
        .field("Cars", &levels_positions::Cars);

    types.add<CarCard>("CarCard")
        .field("carName", &CarCard::carName)
        .field("speedBar", &CarCard::speedBar)
        .field("handlingBar", &CarCard::handlingBar)
        .field("nitrousBar", &CarCard::nitrousBar)
        .method("show", &CarCard::show);

    types.add<CarSelection>("CarSelection")
        .field("carProperties", &CarSelection::carProperties)
        .field("CarPrice", &CarSelection::CarPrice)
        .field("myCars", &CarSelection::myCars)
        .field("SeclectedCarIndex", &CarSelection::SeclectedCarIndex)
        .field("buy", &CarSelection::buy)
        .field("select", &CarSelection::select)
        .field("TotalCash", &CarSelection::TotalCash)
        .field("notEnoughCash", &CarSelection::notEnoughCash)
        .field("carIndex", &CarSelection::carIndex)
        .method("SelectCar", &CarSelection::SelectCar)
        .method("NextCar", &CarSelection::NextCar)
        .method("PrevCar", &CarSelection::PrevCar)
        .method("CarPurChaseCheck", &CarSelection::CarPurChaseCheck)
        .method("PurchaseCar", &CarSelection::PurchaseCar)
        .method("HideNoEnoughCash", &CarSelection::HideNoEnoughCash)
        .method("SelectedCar", &CarSelection::SelectedCar)
        .method("WatchVideo_Call", &CarSelection::WatchVideo_Call)
        .method("After_WatchVideo", &CarSelection::After_WatchVideo);

    types.add<CarRotate>("CarRotate")
        .field("Speed", &CarRotate::Speed)
        .field("carname", &CarRotate::carname)
        .field("isDrag", &CarRotate::isDrag)
        .field("rotationSpeed", &CarRotate::rotationSpeed);

    types.add<LoadingBarWatch>("LoadingBarWatch")
        .field("loadingBar", &LoadingBarWatch::loadingBar)
        .field("on_full", &LoadingBarWatch::on_full);

    // Consent, splash and share.
    engine::register_types<SplashVideo, GDPRCompliance, ShareAppLink>(types);
}

}  // namespace game
