// The clock runs only at time scale 1: pause, settings, slow motion, a destroyed car and the finish
// all hold it.
#include "game/play/Timer1.h"

#include <cmath>
#include <cstdio>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/ui/text.h"
#include "game/play/GameController.h"
#include "game/play/LevelFail.h"
#include "game/play/play_support.h"
#include "game/state/prefs.h"

namespace game {

namespace {
// Counts the level's limit down, writes it to the HUD as minutes and seconds, and freezes the game
// when it runs out. Enabling loads the limit for the stored level and clears the out-of-time flag;
// from then on on_update both ticks and detects the end. Extra time, once paid for or earned by
// video, adds 120 seconds and sets the time scale back to 1, which lets the ticking resume.
// isOutOftime makes the end fire once and is cleared by the next tick that has time left.
std::string two_digits(float v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(std::floor(v)));
    return buf;
}
}  // namespace

// Both parts are rounded down, so the display reaches zero before the clock does: 0.5 seconds left
// already shows "00" and "00".
void Timer1::format(float remaining, std::string& minutes_text, std::string& seconds_text) {
    minutes_text = two_digits(remaining / 60.0f);
    seconds_text = two_digits(std::fmod(remaining, 60.0f));
}

void Timer1::on_enable() {
    isGameStarted = true;
    playerController = engine().find_component<LevelFail>();
    const int level = read(keys::CurrentLevel);
    // For a level outside the list, time keeps whatever value the field already had.
    if (level >= 0 && level < static_cast<int>(trainigMode_Time.size())) {
        time = trainigMode_Time[static_cast<size_t>(level)];
    } else {
        spdlog::error("{}: field 'trainigMode_Time' has no entry for level {}", describe(), level);
    }
    gameController = engine().find_component<GameController>();
    isOutOftime = false;
}

void Timer1::on_update() {
    if (!isGameStarted || engine().time_scale() != 1.0f) return;
    if (playerController && playerController->isComplete) return;
    time -= engine().time().delta_time;
    // The texts are written only while time is left, so the last read-out stays up after the end.
    // The final tick may overshoot: 0.010 left minus a 0.016 frame gives -0.006, and a later grant
    // then counts from there to 119.994.
    if (time > 0.0f) {
        std::string m, s;
        format(time, m, s);
        if (minutes) minutes->set_text(m);
        if (seconds) seconds->set_text(s);
        isOutOftime = false;
    }
    // The warning is switched on from just under 10 seconds down to 2. Below that this line leaves
    // it as it is, and the branch for the end hides it.
    if (time >= k_warning_until && time < k_warning_from) set_active(outofTimeText, true);
    if (time <= 0.0f && !isOutOftime) {
        engine().set_time_scale(0.0f);
        set_active(outofTimeText, false);
        isOutOftime = true;
    }
}

void Timer1::outOfTime() { engine().set_time_scale(0.0f); }

void Timer1::GetExtraTime_OnCoins() {
    engine().set_time_scale(1.0f);
    const int cash = read(keys::TotalCash);
    if (cash < k_extra_time_price) return;
    write(keys::TotalCash, cash - k_extra_time_price);
    time += k_extra_time;
    set_active(outofTimeText, false);
    if (gameController) gameController->ShowCoins();
}

void Timer1::GetExtraTime_OnVideo_Call() { write(keys::time, 1); }

void Timer1::GetExtraTime_OnVideo() {
    time += k_extra_time;
    set_active(outofTimeText, false);
    engine().set_time_scale(1.0f);
}

void Timer1::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(minutes)
        .HR_FIELD(seconds)
        .HR_FIELD(time)
        .HR_FIELD(trainigMode_Time)
        .HR_FIELD(isGameStarted)
        .HR_FIELD(outofTimeText)
        .HR_FIELD(isOutOftime)
        .HR_METHOD(outOfTime)
        .HR_METHOD(GetExtraTime_OnCoins)
        .HR_METHOD(GetExtraTime_OnVideo_Call)
        .HR_METHOD(GetExtraTime_OnVideo);
}

}  // namespace game
