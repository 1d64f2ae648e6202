// The bob is a step per frame, so its swing depends on the frame rate while its period does not.
// The step is scaled by the time scale (1 in normal play): a paused game would otherwise keep
// stepping every frame while the phase timer stands still, and the prop would drift away.
#include "game/setpieces/AnimationScript.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace game {

void AnimationScript::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name)
        .HR_FIELD(isAnimated)
        .HR_FIELD(isRotating)
        .HR_FIELD(isFloating)
        .HR_FIELD(isScaling)
        .HR_FIELD(rotationAngle)
        .HR_FIELD(rotationSpeed)
        .HR_FIELD(floatSpeed)
        .HR_FIELD(goingUp)
        .HR_FIELD(floatRate)
        .HR_FIELD(floatTimer)
        .HR_FIELD(startScale)
        .HR_FIELD(endScale)
        .HR_FIELD(scalingUp)
        .HR_FIELD(scaleSpeed)
        .HR_FIELD(scaleRate)
        .HR_FIELD(scaleTimer);
}

void AnimationScript::on_update() {
    if (!isAnimated) return;
    engine::Object& o = object();
    const float dt = time().delta_time;
    if (isRotating) o.rotate(rotationAngle * rotationSpeed * dt, false);
    if (isFloating) {
        floatTimer += dt;
        o.translate(engine::Vec3(0.0f, 0.0f, floatSpeed * engine().time_scale()), false);
        if (floatTimer >= floatRate) {
            floatTimer = 0.0f;
            if (goingUp) {
                goingUp = false;
                floatSpeed = -floatSpeed;
            } else {
                goingUp = true;
            }
        }
    }
    if (isScaling) {
        scaleTimer += dt;
        const float t = std::clamp(scaleSpeed * dt, 0.0f, 1.0f);
        o.set_local_scale(engine::lerp(o.local_scale(), scalingUp ? endScale : startScale, t));
        if (scaleTimer >= scaleRate) {
            scaleTimer = 0.0f;
            scalingUp = !scalingUp;
        }
    }
}

}  // namespace game
