// The cash panel of the mode stages: counts the stage's reward and the new balance up on screen,
// stores the balance and closes the level on the car's side.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"
#include "game/state/keys.h"

namespace engine::ui {
class Text;
}
namespace engine::audio {
class AudioSource;
}

namespace game {

class LevelCompleteReward : public engine::Component {
    HR_COMPONENT(LevelCompleteReward)
public:
    static constexpr double k_start_delay = 2.0;
    static constexpr double k_training_close_delay = 2.0;
    static constexpr double k_close_delay = 1.0;

    engine::ComponentRef<engine::ui::Text> earndCoins;
    engine::ComponentRef<engine::ui::Text> totalCoinsText;
    engine::ComponentRef<engine::ui::Text> previousCoinsText;
    std::vector<int> trainingModeCoins, CarrierModeCoins, TimeTrailModeCoins;
    engine::ComponentRef<engine::audio::AudioSource> coinAudioSource;

    void on_enable() override;

private:
    engine::Routine CountUp();
    int reward_at(const std::vector<int>& list, IntKey key, const char* field) const;

    int trainingCoins = 0, CarrierCoins = 0, timeTrailCoins = 0;
    int tottalCoins = 0;
    int previousCoins = 0;
};

}  // namespace game
