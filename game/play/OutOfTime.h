// The out-of-time panel: once its circular bar has run out, it turns into the level-fail panel.
#pragma once

#include "engine/core/component.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace engine::ui {
class Image;
}

namespace game {

class GameController;

class OutOfTime : public engine::Component {
    HR_COMPONENT(OutOfTime)
public:
    static constexpr float k_fail_fill = 0.95f;

    engine::ComponentRef<engine::ui::Image> circlebar;
    engine::ObjectRef levelFailPanel;

    void on_enable() override;
    void on_update() override;

private:
    GameController* gameController = nullptr;
};

}  // namespace game
