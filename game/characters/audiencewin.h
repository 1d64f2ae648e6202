// An audience member who stands still until the level is complete, and may then start to cheer:
// the finish line switches about half of these components back on, and only those look.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "game/play/level_links.h"

namespace game {

class audiencewin : public engine::Component, public FinishCheer {
    HR_COMPONENT(audiencewin)

    void on_start() override;
    void on_update() override;
    void set_cheering(bool on) override { set_enabled(on); }
};

}  // namespace game
