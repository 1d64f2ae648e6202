// Carries the start scene on to the next scene a fixed wait after its loading panel appears.
#pragma once

#include "engine/core/component.h"
#include "engine/core/registration.h"

namespace game {

class LoadMenu : public engine::Component {
    HR_COMPONENT(LoadMenu)
public:
    static constexpr double k_wait_seconds = 5.0;

    void on_start() override;
    void on_update() override {}
    void LoadingMenu();
};

}  // namespace game
