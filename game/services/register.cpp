// One place that names every component of game/services for content files.
#include "game/services/register.h"

#include "game/services/AnalyticsSender.h"
#include "game/services/CloudServicesStarter.h"
#include "game/services/RemoteConfigFetcher.h"
#include "game/services/RemoteSettingsReader.h"

namespace game {

void register_services_types(engine::TypeRegistry& types) {
    engine::register_types<CloudServicesStarter, RemoteConfigFetcher, RemoteSettingsReader, AnalyticsSender>(types);
}

}  // namespace game
