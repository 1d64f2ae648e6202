// Reports a level's start, failure or completion to the three analytics sinks each time its
// object is enabled; the "Tries" counter of a level counts its starts.
#pragma once

#include <array>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/reflection.h"

namespace game {

enum class LevelStatus { Start = 0, Fail = 1, Complete = 2 };

}  // namespace game

template <>
struct engine::EnumNames<game::LevelStatus> {
    static constexpr std::array<std::string_view, 3> names{"Start", "Fail", "Complete"};
};

namespace game {

class AnalyticsSender : public engine::Component {
    HR_COMPONENT(AnalyticsSender)

    LevelStatus levelStatus = LevelStatus::Start;

    // `status` is not used: the events are always those of levelStatus.
    void AnalyticsSend(LevelStatus status);

    void on_enable() override;
};

}  // namespace game
