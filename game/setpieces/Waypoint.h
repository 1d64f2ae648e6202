// A waypoint marker: visible while a level is edited, hidden in play.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"

namespace game {

class Waypoint : public engine::Component {
    HR_COMPONENT(Waypoint)

    void on_start() override;
};

}  // namespace game
