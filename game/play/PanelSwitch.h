// Scene wiring for panels that no game rule opens by itself: shows a panel (hiding the HUD) when an
// event fires, such as the car's tank running dry, and shows a notice, such as "no video available".
#pragma once

#include "engine/core/component.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace game {

class PanelSwitch : public engine::Component {
    HR_COMPONENT(PanelSwitch)
public:
    engine::ObjectRef panel;
    bool hide_hud = true;

    void Show();
    void Hide();
};

}  // namespace game
