// The main menu's screen switcher and settings holder: one screen at a time, master volume, the
// on-screen control type, quitting and the two store pages.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace engine::ui {
class Slider;
class Text;
}  // namespace engine::ui

namespace game {

class MenuController : public engine::Component {
    HR_COMPONENT(MenuController)
public:
    // Where the store pages are configured (keys "urls.maker_page", "urls.store_page_prefix").
    static constexpr const char* k_config_file = "config/game.json";

    std::vector<engine::ObjectRef> allScreens;
    engine::ComponentRef<engine::ui::Slider> volumeSlider;
    // Our additions: the balance on the main screen, and one mark per control type (index = type).
    engine::ComponentRef<engine::ui::Text> coinBalance;
    std::vector<engine::ObjectRef> controlMarks;

    void on_start() override;
    void on_update() override {}

    void SetSlider();
    void AdjustVolume();
    void SetScreens(int index);
    void SetMobileController(int index);
    void EixtGame();
    void MoreGame();
    void RateUs();

private:
    void show_balance() const;
    void mark_control_type(int type) const;
    std::string configured_url(const char* key) const;
};

}  // namespace game
