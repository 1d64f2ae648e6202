// The animation module's component types, their fields and the methods content may call.
#include "engine/anim/register.h"

#include "engine/anim/animator.h"

namespace engine::anim {

void register_anim_types(TypeRegistry& types) {
    types.add<Animator>("Animator")
        .field("controller", &Animator::controller)
        .field("speed", &Animator::speed)
        .method("play", &Animator::play_state)
        .method("set_trigger", &Animator::set_trigger_named);
}

}  // namespace engine::anim
