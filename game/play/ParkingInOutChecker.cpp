// Registration of ParkingInOutChecker for content files.
#include "game/play/ParkingInOutChecker.h"

#include "engine/core/reflection.h"

namespace game {

void ParkingInOutChecker::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(isCarInPoint)
        .HR_FIELD(isLevelCompletePoint);
}

}  // namespace game
