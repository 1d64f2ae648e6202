// A level object that the scene names as a spawner; it has no behaviour of its own.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"

namespace game {

class ObjectSpawner : public engine::Component {
    HR_COMPONENT(ObjectSpawner)
    // Start and per-frame handlers are empty, so the frame never visits it.
};

}  // namespace game
