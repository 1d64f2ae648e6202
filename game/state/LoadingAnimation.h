// The loading bar of a loading panel: fills by a thousandth per step, so a scene change behind it
// always takes at least a thousand steps. Optionally counts a percentage text.
#pragma once

#include "engine/core/component.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace game {

class LoadingAnimation : public engine::Component {
    HR_COMPONENT(LoadingAnimation)
public:
    static constexpr double k_step_period = 0.001;
    static constexpr float k_step = 0.001f;

    engine::ComponentRef<engine::ui::Image> loadingBar;
    engine::ComponentRef<engine::ui::Text> loadingText;
    int num = 0;

    void on_enable() override;
    void LoadNextScene();
    void ShowText();
};

}  // namespace game
