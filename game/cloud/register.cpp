// One place that names every component of game/cloud for content files.
#include "game/cloud/register.h"

#include "game/cloud/AnalyticsSender.h"
#include "game/cloud/CloudServicesStarter.h"
#include "game/cloud/RemoteConfigFetcher.h"
#include "game/cloud/RemoteSettingsReader.h"

namespace game {

void register_cloud_types(engine::TypeRegistry& types) {
    engine::register_types<CloudServicesStarter, RemoteConfigFetcher, RemoteSettingsReader, AnalyticsSender>(types);
}

}  // namespace game
