// One place that lists every component of game/play for content files.
#include "game/play/register.h"

#include "engine/core/reflection.h"
#include "game/play/CarRecovery.h"
#include "game/play/CheckPoint.h"
#include "game/play/CoinsCollection.h"
#include "game/play/DrivingHud.h"
#include "game/play/GameController.h"
#include "game/play/HideObject.h"
#include "game/play/IntroSkipHint.h"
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
#include "game/play/Timer1.h"
#include "game/play/TimeUpPanel.h"

namespace game {

// Hands the component types of game/play to the engine's type registry in a single call. The set
// is fixed at compile time by the template argument list, and the function keeps no state of its
// own, so the caller's registry is the only thing it works on.
void register_play_types(engine::TypeRegistry& types) {
    // A new component needs its header included above as well as an entry here; its header alone
    // registers nothing through this call. RoadLine has no header of its own name here and comes
    // in through another include.
    engine::register_types<
        GameController,
        CarRecovery,
        RoadLine,
        DrivingHud,
        PlayerController,
        ParkingInOutChecker,
        HideObject,
        IntroSkipHint,
        LevelFail,
        LevelCompleteReward,
        CoinsCollection,
        LevelComplete,
        Timer1,
        OutOfTime,
        TimeUpPanel,
        CheckPoint,
        Respawn,
        RefillTank,
        ModeStages,
        ShowBalance,
        PanelSwitch>(types);
}

}  // namespace game
