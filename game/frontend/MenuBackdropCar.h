// The car parked in the main menu's backdrop: the one the levels will use ("SelectedCar").
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace game {

class MenuBackdropCar : public engine::Component {
    HR_COMPONENT(MenuBackdropCar)
public:
    // One look per car, by car index; an index out of range (or an empty slot) shows car 0.
    std::vector<engine::ObjectRef> cars;

    void on_enable() override { show(); }
    // The garage may select another car while the menu runs; the backdrop follows when it is seen.
    void on_update() override { show(); }

    int shown() const { return shown_; }

private:
    void show();
    int shown_ = -1;
};

}  // namespace game
