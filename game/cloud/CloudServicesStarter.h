// Starts the Beacon service (its analytics carries the level events): the dependency check, then
// the default app is kept. Not a single instance: every copy runs the check.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "game/cloud/beacon_start.h"

namespace game {

class CloudServicesStarter : public engine::Component {
    HR_COMPONENT(CloudServicesStarter)

    // The Beacon default app once the dependency check reported it available; null until then.
    pkg::beacon::App* app() const { return app_->load(); }

    void StartServices();

    void on_create() override;

private:
    BeaconAppSlot app_ = std::make_shared<std::atomic<pkg::beacon::App*>>(nullptr);
};

}  // namespace game
