// Each member of a crowd draws its own animation, so a stand of identical figures does not move in step.
#include "game/characters/CharacterAudienceAI.h"

#include "engine/anim/animator.h"
#include "engine/core/object.h"
#include "game/characters/character_support.h"

namespace game {

void CharacterAudienceAI::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name).HR_FIELD(animationsNames);
}

void CharacterAudienceAI::on_create() { animController = object().get_component<engine::anim::Animator>(); }

void CharacterAudienceAI::on_start() {
    characters::fade_to(*this, animController,
                        characters::random_entry(*this, animationsNames, "animationsNames", faults_), k_fade,
                        faults_);
}

}  // namespace game
