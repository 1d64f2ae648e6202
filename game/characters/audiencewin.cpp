// The figure's animator is held off from the first frame, so the crowd stands frozen until the finish.
#include "game/characters/audiencewin.h"

#include "engine/anim/animator.h"
#include "engine/core/object.h"
#include "game/play/LevelFail.h"

namespace game {

void audiencewin::register_type(engine::TypeRegistry& types) { types.add<Self>(type_name); }

void audiencewin::on_start() {
    if (auto* anim = object().get_component<engine::anim::Animator>()) anim->set_enabled(false);
}

void audiencewin::on_update() {
    if (!LevelFail::instance || !LevelFail::instance->isComplete) return;
    if (auto* anim = object().get_component<engine::anim::Animator>()) anim->set_enabled(true);
}

}  // namespace game
