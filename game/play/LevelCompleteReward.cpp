// The reward count-up: 1 to 4 coins a frame, then the balance is written once.
#include "game/play/LevelCompleteReward.h"

#include <spdlog/spdlog.h>

#include "engine/audio/audio_components.h"
#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/ui/text.h"
#include "game/play/play_support.h"
#include "game/play/PlayerController.h"
#include "game/state/prefs.h"

namespace game {

// Pays out a mode stage when the component is enabled. on_enable looks up the current level's
// reward in each mode's list and reads the balance; CountUp then picks the reward of the stored
// mode, animates both numbers, closes the level through PlayerController and stores the new
// balance. The amounts pass between the two through member fields, so they must be filled before
// the routine starts. A missing list entry counts as 0.
int LevelCompleteReward::reward_at(const std::vector<int>& list, IntKey key, const char* field) const {
    const int i = read(key);
    if (i < 0 || i >= static_cast<int>(list.size())) {
        // Only the mode being played needs its entry; the others are read but never paid.
        if (!list.empty()) spdlog::warn("{}: field '{}' has no entry {} for \"{}\"", describe(), field, i, key.name);
        return 0;
    }
    return list[static_cast<size_t>(i)];
}

void LevelCompleteReward::on_enable() {
    trainingCoins = reward_at(trainingModeCoins, keys::CurrentLevel_TrainingMode, "trainingModeCoins");
    CarrierCoins = reward_at(CarrierModeCoins, keys::CurrentLevel_CarrierMode, "CarrierModeCoins");
    timeTrailCoins = reward_at(TimeTrailModeCoins, keys::CurrentLevel_TimeTrail, "TimeTrailModeCoins");
    previousCoins = read(keys::TotalCash);
    if (previousCoinsText) previousCoinsText->set_text(std::to_string(previousCoins));
    start_routine(CountUp());
}

engine::Routine LevelCompleteReward::CountUp() {
    co_await engine::wait_seconds(k_start_delay);
    const int mode = read(keys::Mode);
    const bool has_reward = mode >= 1 && mode <= 3;
    // With mode 2 and CarrierCoins at 500 the reward is 500. A mode outside 1 to 3 gives 0: the
    // numbers still run and the level still closes, but the balance is not written.
    const int reward = mode == 1 ? trainingCoins : mode == 2 ? CarrierCoins : mode == 3 ? timeTrailCoins : 0;
    const double close_delay = mode == 1 ? k_training_close_delay : k_close_delay;
    if (!has_reward) spdlog::warn("{}: \"Mode\" = {} has no reward; the balance stays as it is", describe(), mode);

    tottalCoins = add_coins_saturating(previousCoins, reward);
    if (coinAudioSource) {
        coinAudioSource->set_enabled(true);
        coinAudioSource->play();
    }
    auto& rng = engine().random();
    // 64-bit counters: counting up to a balance near the 32-bit limit must not wrap.
    for (int64_t i = 0; i <= reward; i += rng.range(1, 5)) {
        if (earndCoins) earndCoins->set_text(std::to_string(i));
        co_await engine::next_frame();
    }
    // The random steps can jump past the reward: with 10, the steps 0, 4, 8, 12 leave 8 on screen,
    // so the exact figure is set after the loop.
    if (earndCoins) earndCoins->set_text(std::to_string(reward));
    for (int64_t i = previousCoins; i <= tottalCoins; i += rng.range(1, 5)) {
        if (totalCoinsText) totalCoinsText->set_text(std::to_string(i));
        co_await engine::next_frame();
    }
    if (totalCoinsText) totalCoinsText->set_text(std::to_string(tottalCoins));
    if (coinAudioSource) coinAudioSource->stop();
    co_await engine::wait_seconds(close_delay);
    if (auto* car = engine().find_component<PlayerController>()) car->WaitForLevelComplete();
    // The reward reaches the stored balance only here, after both counts and the close delay.
    if (has_reward) write(keys::TotalCash, tottalCoins);
    stop_all_routines();
}

void LevelCompleteReward::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(earndCoins)
        .HR_FIELD(totalCoinsText)
        .HR_FIELD(previousCoinsText)
        .HR_FIELD(trainingModeCoins)
        .HR_FIELD(CarrierModeCoins)
        .HR_FIELD(TimeTrailModeCoins)
        .HR_FIELD(coinAudioSource);
}

}  // namespace game
