// One place that names every component of game/setpieces for content files.
#include "game/setpieces/register.h"

#include "engine/fx/particle_system.h"
#include "game/setpieces/IncreaseSpeed.h"
#include "game/setpieces/Rotation.h"
#include "game/setpieces/Rotationobj.h"
#include "game/setpieces/fireon.h"
#include "game/setpieces/lerping.h"
#include "game/setpieces/playercontrol.h"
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
    types.add<playercontrol>("playercontrol")
        .field("fire", &playercontrol::fire)
        .field("fire1", &playercontrol::fire1)
        .field("fire2", &playercontrol::fire2)
        .method("speedboosterfalse", &playercontrol::speedboosterfalse);
    types.add<fireon>("fireon");
    types.add<water>("water");
    types.add<IncreaseSpeed>("IncreaseSpeed")
        .field("increaseSpeed", &IncreaseSpeed::increaseSpeed)
        .field("NosButton", &IncreaseSpeed::NosButton);
    types.add<speedinc>("speedinc")
        .field("boost", &speedinc::boost)
        .method("speedincrease", &speedinc::speedincrease)
        .method("speeddecrease", &speedinc::speeddecrease)
        .method("onclickboost", &speedinc::onclickboost)
        .method("noclickboost", &speedinc::noclickboost);
    types.add<slowmotion>("slowmotion")
        .field("followcamera", &slowmotion::followcamera)
        .field("carcamera", &slowmotion::carcamera)
        .method("slowcancel", &slowmotion::slowcancel);
    types.add<lerping>("lerping")
        .field("followcamera", &lerping::followcamera)
        .field("carcamera", &lerping::carcamera)
        .field("point2", &lerping::point2)
        .method("slowcancel", &lerping::slowcancel);
    types.add<Rotation>("Rotation").field("speed", &Rotation::speed).field("axis", &Rotation::axis);
    types.add<Rotationobj>("Rotationobj").field("speed", &Rotationobj::speed).field("axis", &Rotationobj::axis);
    // Trigger hazards, escorts and projectiles, moving and shattering props.
    engine::register_types<rocks, helicarhurd, helicopterhurd, boxgravity, boxblast, blocktrigger, crane,
                           spritesactive, tirerotate, tiretrigger, trucktriigger, cargobox, particlefire,
                           carblastgola, HeliMoveWithCar, pngmovewithcar, pngmovewithcar1, pngmovewithcar2,
                           fireballhit, fireballhit1, fireballhit2, AnimationScript, Waypoint, WaypointManager,
                           WaypointRider, MovePlane, ObjectSpawner, TriangleExplosion>(types);
}

}  // namespace game
