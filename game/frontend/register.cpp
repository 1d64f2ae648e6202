// One place that lists every component of game/frontend for content files.
#include "game/frontend/register.h"

#include "engine/core/reflection.h"
#include "game/frontend/CarCard.h"
#include "game/frontend/CarRotate.h"
#include "game/frontend/CarSelection.h"
#include "game/frontend/DisplaySettings.h"
#include "game/frontend/KeyRebinding.h"
#include "game/frontend/levels_positions.h"
#include "game/frontend/LevelSelection.h"
#include "game/frontend/LoadingBarWatch.h"
#include "game/frontend/MenuBackdropCar.h"
#include "game/frontend/MenuController.h"
#include "game/frontend/ModeSelection.h"

// Consent, splash and share.
#include "game/frontend/GDPRCompliance.h"
#include "game/frontend/ShareAppLink.h"
#include "game/frontend/SplashVideo.h"

namespace game {

// Puts the front-end components into the type registry it is given, in two batches: the menu,
// selection and settings types first, then the consent, splash and share ones. The function keeps
// no state of its own and works only on the registry passed in. A new component needs both its
// header included above and its class named in one of the two lists.
void register_frontend_types(engine::TypeRegistry& types) {
    engine::register_types<
        MenuController,
        ModeSelection,
        LevelSelection,
        levels_positions,
        CarCard,
        CarSelection,
        CarRotate,
        LoadingBarWatch,
        DisplaySettings,
        KeyRebinding,
        MenuBackdropCar>(types);

    // Consent, splash and share.
    engine::register_types<SplashVideo, GDPRCompliance, ShareAppLink>(types);
}

}  // namespace game
