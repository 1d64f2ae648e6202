// The Beacon start-up component.
#include "game/cloud/CloudServicesStarter.h"

#include "game/outside/outside_services.h"

namespace game {

// Runs the Beacon dependency check on creation, passing the app_ slot that app() reads and null
// where RemoteConfigFetcher passes its follow-up step.
void CloudServicesStarter::on_create() {
    guarded(*this, [&] { StartServices(); });
}

void CloudServicesStarter::StartServices() {
    guarded(*this, [&] { start_beacon_dependency_check(*this, app_, nullptr); });
}

void CloudServicesStarter::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name).HR_METHOD(StartServices);
}

}  // namespace game
