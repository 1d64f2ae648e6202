// A level object that the scene names as a moving plane; it has no behaviour of its own.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"

namespace game {

class MovePlane : public engine::Component {
    HR_COMPONENT(MovePlane)
    // Start and per-frame handlers are empty, so the frame never visits it.
};

}  // namespace game
