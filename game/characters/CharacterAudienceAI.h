// An audience member who plays one animation picked at random from the scene's list.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fault_log.h"
#include "engine/core/reflection.h"

namespace engine::anim {
class Animator;
}

namespace game {

class CharacterAudienceAI : public engine::Component {
    HR_COMPONENT(CharacterAudienceAI)

    static constexpr float k_fade = 0.5f;

    std::vector<std::string> animationsNames;
    engine::anim::Animator* animController = nullptr;

    void on_create() override;
    void on_start() override;

private:
    engine::FaultLog faults_;
};

}  // namespace game
