// On a UI panel: when the panel is enabled (or disabled, as set) it asks for its placement's
// interstitial and, for the fail, complete and level-loading panels, sends the panel progression
// report to the three analytics sinks.
#pragma once

#include <array>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/reflection.h"

namespace game {

enum class PanelType { Fail = 0, Pause = 1, Complete = 2, Level_Loading = 3, Splash_Loading = 4 };
// 0: act each time the panel is enabled; 1: each time it is disabled.
enum class ShowStatus { OnEnable = 0, OnDisable = 1 };

}  // namespace game

template <>
struct engine::EnumNames<game::PanelType> {
    static constexpr std::array<std::string_view, 5> names{"Fail", "Pause", "Complete", "Level_Loading",
                                                           "Splash_Loading"};
};
template <>
struct engine::EnumNames<game::ShowStatus> {
    static constexpr std::array<std::string_view, 2> names{"OnEnable", "OnDisable"};
};

namespace game {

class PanelAdsController : public engine::Component {
    HR_COMPONENT(PanelAdsController)

    PanelType panelType = PanelType::Fail;
    ShowStatus showStatus = ShowStatus::OnEnable;

    void on_enable() override;
    void on_disable() override;

private:
    void act();
};

// The progression report of a panel: status 1 start, 2 complete, 3 fail.
void send_panel_progression_report(const engine::Engine& e, int status);

}  // namespace game
