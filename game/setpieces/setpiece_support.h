// Small helpers the set pieces share: the level controller's health bar and clips.
#pragma once

#include <string>

namespace game {

class GameController;

// The level controller of the loaded gameplay scene, or nullptr (with no scene there is nothing to do).
GameController* level_controller();

// Adds `delta` to the health bar (the bar keeps its own range); no-op without a controller or bar.
void change_health(float delta);

// Plays one of the controller's clips once on its effects source.
void play_level_clip(std::string GameController::*clip);

}  // namespace game
