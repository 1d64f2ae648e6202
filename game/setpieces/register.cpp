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
}

}  // namespace game
