// Starts the Beacon service, sets empty remote-configuration defaults, fetches with no cache and
// activates what came, logging each outcome. One long-lived instance; every creation (a duplicate
// too) runs one check and, on success, one fetch.
#pragma once

#include "engine/core/component.h"
#include "engine/core/single_instance.h"
#include "engine/core/reflection.h"
#include "game/cloud/beacon_start.h"
#include "packages/beacon/task.h"

namespace game {

class RemoteConfigFetcher : public engine::Component {
    HR_COMPONENT(RemoteConfigFetcher)

    static inline engine::SingleInstance<RemoteConfigFetcher> Instance;

    pkg::beacon::App* app() const { return app_->load(); }

    void StartServices();

    // The steps after a successful check. They touch nothing but the Beacon service and the log,
    // because the first two run on Beacon's worker and may outlive this component (a duplicate
    // destroys itself at once); the fetch's end comes back on the main thread.
    static void SaveDefaultValues(pkg::beacon::Platform& platform);
    static pkg::beacon::Task<pkg::beacon::Nothing> FetchDataAsync(pkg::beacon::Platform& platform);
    static void FetchComplete(pkg::beacon::Platform& platform, const pkg::beacon::Task<pkg::beacon::Nothing>& fetchTask);

    void on_create() override;

private:
    BeaconAppSlot app_ = std::make_shared<std::atomic<pkg::beacon::App*>>(nullptr);
};

}  // namespace game
