// The settings screen's display and window choices: full screen, vsync, graphics quality, text
// size and pausing when the window loses focus. Each button flips its stored key and says what it
// is now; the window applies the keys (app/desktop_settings.h).
#pragma once

#include "engine/core/component.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace engine::ui {
class Text;
}

namespace game {

class DisplaySettings : public engine::Component {
    HR_COMPONENT(DisplaySettings)
public:
    engine::ComponentRef<engine::ui::Text> fullScreenLabel;
    engine::ComponentRef<engine::ui::Text> vsyncLabel;
    engine::ComponentRef<engine::ui::Text> qualityLabel;
    engine::ComponentRef<engine::ui::Text> textSizeLabel;
    engine::ComponentRef<engine::ui::Text> focusPauseLabel;

    void on_enable() override { ShowSettings(); }

    void ToggleFullScreen();
    void ToggleVSync();
    void ToggleQuality();
    void ToggleTextSize();
    void TogglePauseOnFocusLoss();
    void ShowSettings();
};

}  // namespace game
