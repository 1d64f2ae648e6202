// One place that lists every component of game/setpieces for content files: add a new class here, one line.
#include "game/setpieces/register.h"

#include "engine/core/reflection.h"
#include "game/setpieces/fireon.h"
#include "game/setpieces/IncreaseSpeed.h"
#include "game/setpieces/lerping.h"
#include "game/setpieces/playercontrol.h"
#include "game/setpieces/Rotation.h"
#include "game/setpieces/Rotationobj.h"
#include "game/setpieces/slowmotion.h"
#include "game/setpieces/speedinc.h"
#include "game/setpieces/water.h"
// Trigger hazards, escorts and projectiles, moving and shattering props.
#include "game/setpieces/AnimationScript.h"
#include "game/setpieces/blocktrigger.h"
#include "game/setpieces/boxblast.h"
#include "game/setpieces/boxgravity.h"
#include "game/setpieces/carblastgola.h"
#include "game/setpieces/cargobox.h"
#include "game/setpieces/crane.h"
#include "game/setpieces/fireballhit.h"
#include "game/setpieces/fireballhit1.h"
#include "game/setpieces/fireballhit2.h"
#include "game/setpieces/helicarhurd.h"
#include "game/setpieces/helicopterhurd.h"
#include "game/setpieces/HeliMoveWithCar.h"
#include "game/setpieces/MovePlane.h"
#include "game/setpieces/ObjectSpawner.h"
#include "game/setpieces/particlefire.h"
#include "game/setpieces/pngmovewithcar.h"
#include "game/setpieces/pngmovewithcar1.h"
#include "game/setpieces/pngmovewithcar2.h"
#include "game/setpieces/rocks.h"
#include "game/setpieces/spritesactive.h"
#include "game/setpieces/tirerotate.h"
#include "game/setpieces/tiretrigger.h"
#include "game/setpieces/TriangleExplosion.h"
#include "game/setpieces/trucktriigger.h"
#include "game/setpieces/Waypoint.h"
#include "game/setpieces/WaypointManager.h"
#include "game/setpieces/WaypointRider.h"

namespace game {

void register_setpieces_types(engine::TypeRegistry& types) {
    engine::register_types<
        playercontrol,
        fireon,
        water,
        IncreaseSpeed,
        speedinc,
        slowmotion,
        lerping,
        Rotation,
        Rotationobj>(types);
    // Trigger hazards, escorts and projectiles, moving and shattering props.
    engine::register_types<rocks, helicarhurd, helicopterhurd, boxgravity, boxblast, blocktrigger, crane,
                           spritesactive, tirerotate, tiretrigger, trucktriigger, cargobox, particlefire,
                           carblastgola, HeliMoveWithCar, pngmovewithcar, pngmovewithcar1, pngmovewithcar2,
                           fireballhit, fireballhit1, fireballhit2, AnimationScript, Waypoint, WaypointManager,
                           WaypointRider, MovePlane, ObjectSpawner, TriangleExplosion>(types);
}

}  // namespace game
