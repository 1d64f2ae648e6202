// The respawn panel: a circular count-down, respawn at the last checkpoint for coins or by video,
// and an in-place respawn.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace engine::ui {
class Image;
}

namespace game {

class GameController;

class Respawn : public engine::Component {
    HR_COMPONENT(Respawn)
public:
    static constexpr double k_step_period = 0.001;
    static constexpr float k_step = 0.001f;
    static constexpr int k_gameplay_build_index = 3;

    engine::ComponentRef<engine::ui::Image> circlebar;
    engine::ObjectRef levelFailPanel;
    engine::ObjectRef RespawnPosition;
    std::vector<engine::ObjectRef> player;

    void on_enable() override;

    void ResPawnPlayer_OnCoins();
    void ReSpwanOnVideo();
    void ResPawnPlayer();
    void RespwanCount();

private:
    GameController* gameController = nullptr;
};

}  // namespace game
