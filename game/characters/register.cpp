// One place that names every component of game/characters for content files.
#include "game/characters/register.h"

// Field codecs of component references need the complete types.
#include "engine/anim/animator.h"
#include "game/characters/CharacterAI.h"
#include "game/characters/CharacterAITaunters.h"
#include "game/characters/CharacterAudienceAI.h"
#include "game/characters/audiencewin.h"
#include "game/characters/radiusscript.h"

namespace game {

void register_characters_types(engine::TypeRegistry& types) {
    engine::register_types<CharacterAI, CharacterAITaunters, CharacterAudienceAI, audiencewin, radiusscript>(types);
}

}  // namespace game
