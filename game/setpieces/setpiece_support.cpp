// Shared helpers of the set pieces.
#include "game/setpieces/setpiece_support.h"

#include "engine/ui/slider.h"
#include "game/play/GameController.h"

namespace game {

// Reaches the level's health bar and clips through the single GameController instance, fetched
// anew on each call, so both helpers quietly do nothing while there is no controller.
GameController* level_controller() { return GameController::instance; }

void change_health(float delta) {
    GameController* gc = level_controller();
    if (!gc || !gc->healthSlider) return;
    gc->healthSlider->set_value(gc->healthSlider->value() + delta);
}

void play_level_clip(std::string GameController::*clip) {
    if (GameController* gc = level_controller()) gc->play_clip(gc->*clip);
}

}  // namespace game
