// The per-mode level placer: with a mode chosen in "Mode", keeps only that mode's chosen level and
// puts the selected car on its start point. With no mode it does nothing.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"
#include "engine/core/single_instance.h"

namespace game {

class levels_positions : public engine::Component {
    HR_COMPONENT(levels_positions)
public:
    static inline engine::SingleInstance<levels_positions> instance;

    std::vector<engine::ObjectRef> startpositionsM1, startpositionsM2, startpositionsM3;
    std::vector<engine::ObjectRef> levelsMode1, levelsMode2, levelsMode3;
    std::vector<engine::ObjectRef> Cars;  // indexed by "SelectedCar"

    void on_create() override;
    void on_start() override;
    void on_update() override {}
};

}  // namespace game
