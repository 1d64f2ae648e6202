// A prop that turns, bobs along its own z axis and pulses in size, each switched on by its flag.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"

namespace game {

class AnimationScript : public engine::Component {
    HR_COMPONENT(AnimationScript)

    bool isAnimated = true;
    bool isRotating = false;
    bool isFloating = false;
    bool isScaling = false;
    engine::Vec3 rotationAngle{0.0f};
    float rotationSpeed = 0.0f;
    float floatSpeed = 0.0f;  // step per frame along local z; its sign flips every second phase
    float floatRate = 1.0f;   // seconds per bobbing phase
    engine::Vec3 startScale{1.0f};
    engine::Vec3 endScale{1.0f};
    float scaleSpeed = 0.0f;
    float scaleRate = 1.0f;

    void on_update() override;

private:
    bool goingUp = true;
    float floatTimer = 0.0f;
    bool scalingUp = true;
    float scaleTimer = 0.0f;
};

}  // namespace game
