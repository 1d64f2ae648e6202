// A coin on the course: 500 to the balance when the car drives through it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace game {

class GameController;

class CoinsCollection : public engine::Component {
    HR_COMPONENT(CoinsCollection)
public:
    engine::ObjectRef coinsParticle;

    void on_start() override;
    void on_trigger_enter(const engine::Contact& c) override;

private:
    GameController* gameController = nullptr;
};

}  // namespace game
