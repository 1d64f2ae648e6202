// An audience member who stands still until the level is complete, and may then start to cheer:
// the finish line switches about half of these components back on, and only those look.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"

namespace game {

class audiencewin : public engine::Component {
    HR_COMPONENT(audiencewin)

    void on_start() override;
    void on_update() override;
};

}  // namespace game
