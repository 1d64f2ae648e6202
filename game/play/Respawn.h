// The respawn panel: a circular count-down, respawn at the last checkpoint for coins or by video,
// and an in-place respawn.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "engine/core/refs.h"
#include "engine/core/routine.h"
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
    // Raised when no rewarded video could be shown (the panel's "no video" notice); the panel stays.
    engine::EventList OnNoVideo;

    void on_enable() override;

    void ResPawnPlayer_OnCoins();
    void ReSpwanOnVideo();
    void ResPawnPlayer();
    void RespwanCount();

    // How long, in wall seconds, the loading panel waits after a video ends for its reward to
    // reload the level before it gives the respawn panel back.
    static constexpr double k_reward_grace_s = 1.0;

private:
    GameController* gameController = nullptr;
};

}  // namespace game
