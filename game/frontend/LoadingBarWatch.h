// Raises its event once a loading bar has filled: the intermediate scene moves on when its bar is
// full rather than after a fixed wait.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "engine/core/refs.h"

namespace engine::ui {
class Image;
}

namespace game {

class LoadingBarWatch : public engine::Component {
    HR_COMPONENT(LoadingBarWatch)
public:
    // The level controller's loader lets a scene in at the same point.
    static constexpr float k_full = 0.999f;

    engine::ComponentRef<engine::ui::Image> loadingBar;
    engine::EventList on_full;

    void on_update() override;

private:
    bool raised_ = false;
};

}  // namespace game
