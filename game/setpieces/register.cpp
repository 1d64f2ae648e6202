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
}

}  // namespace game
