// Small helpers the set pieces share: the level controller's health bar and clips, and the one-time
// log line for an empty scene reference.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/component.h"

namespace engine {
class Object;
}

namespace game {

class GameController;

// The level controller of the loaded gameplay scene, or nullptr (with no scene there is nothing to do).
GameController* level_controller();

// Adds `delta` to the health bar (the bar keeps its own range); no-op without a controller or bar.
void change_health(float delta);

// Plays one of the controller's clips once on its effects source.
void play_level_clip(std::string GameController::*clip);

// Logs "<component>: field '<field>' is empty" the first time a step finds a reference missing,
// so a broken scene reads in the log once instead of every frame.
void report_empty(const engine::Component& who, std::string_view field, bool& reported);

}  // namespace game
