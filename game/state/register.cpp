// One place that names every component of game/state for content files.
#include "game/state/register.h"

#include "game/state/LoadMenu.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/state/LoadingAnimation.h"

namespace game {

void register_state_types(engine::TypeRegistry& types) {
    types.add<LoadMenu>("LoadMenu").method("LoadingMenu", &LoadMenu::LoadingMenu);
    types.add<LoadingAnimation>("LoadingAnimation")
        .field("loadingBar", &LoadingAnimation::loadingBar)
        .field("loadingText", &LoadingAnimation::loadingText)
        .field("num", &LoadingAnimation::num)
        .method("LoadNextScene", &LoadingAnimation::LoadNextScene)
        .method("ShowText", &LoadingAnimation::ShowText);
}

}  // namespace game
