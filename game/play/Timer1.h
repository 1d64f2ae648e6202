// The level clock: counts the level's time limit down on the HUD, warns in the last seconds,
// freezes the game when time is up, and sells two more minutes.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace engine::ui {
class Text;
}

namespace game {

class GameController;
class LevelFail;

class Timer1 : public engine::Component {
    HR_COMPONENT(Timer1)
public:
    static constexpr float k_extra_time = 120.0f;
    static constexpr float k_warning_from = 10.0f;  // below this many seconds left
    static constexpr float k_warning_until = 2.0f;  // down to this many

    engine::ComponentRef<engine::ui::Text> minutes, seconds;
    float time = 0.0f;
    std::vector<float> trainigMode_Time;
    bool isGameStarted = false;
    engine::ObjectRef outofTimeText;
    bool isOutOftime = false;

    float Timer() const { return time; }
    void set_Timer(float value) { time = value; }

    void on_enable() override;
    void on_update() override;

    void outOfTime();
    void GetExtraTime_OnCoins();
    void GetExtraTime_OnVideo_Call();
    void GetExtraTime_OnVideo();

    // What the clock shows for `remaining` seconds: "01" and "14" for 74.98.
    static void format(float remaining, std::string& minutes_text, std::string& seconds_text);

private:
    LevelFail* playerController = nullptr;
    GameController* gameController = nullptr;
};

}  // namespace game
