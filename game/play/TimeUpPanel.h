// Scene wiring of the level clock: opens the out-of-time panel when the clock runs out, fills its
// circular bar in real time (the game is frozen meanwhile), and closes it once extra time was
// granted. Also switches the clock on only for levels that have a time limit.
#pragma once

#include "engine/core/component.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace engine::ui {
class Image;
}

namespace game {

class Timer1;

class TimeUpPanel : public engine::Component {
    HR_COMPONENT(TimeUpPanel)
public:
    engine::ComponentRef<Timer1> timer;
    // The clock object (carrying `timer`) and its HUD read-out: on only for levels whose limit is above 0.
    engine::ObjectRef clock;
    engine::ObjectRef display;
    engine::ObjectRef panel;
    engine::ComponentRef<engine::ui::Image> circlebar;
    float offer_seconds = 8.0f;  // real seconds until the bar runs out

    void on_create() override;
    void on_update() override;

private:
    bool open_ = false;
    bool ran_out_ = false;  // the offer turned into the level-fail panel: not again until time is added
};

}  // namespace game
