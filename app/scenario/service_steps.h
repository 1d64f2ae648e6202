// Scenario steps and conditions for the outside services: make an ad unit fill or fail, a placement
// ready, end the ad on show, set the remote settings document, run frames in real time while the
// services' threads work; and what shows, what loaded and what network U was told.
#pragma once

namespace app {

class GameApp;
class ScenarioRunner;

void install_service_steps(GameApp& game, ScenarioRunner& runner);

}  // namespace app
