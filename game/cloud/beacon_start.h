// The Beacon dependency check that CloudServicesStarter and RemoteConfigFetcher both run.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "engine/core/component.h"

namespace pkg::beacon {
class App;
class Platform;
}  // namespace pkg::beacon

namespace game {

// Where the check's continuation leaves the default app. The continuation may run on Beacon's
// worker thread after the component that started it is gone, so it writes here, never to the
// component.
using BeaconAppSlot = std::shared_ptr<std::atomic<pkg::beacon::App*>>;

// Starts the check. On "available" the continuation (on Beacon's worker) stores the default app in
// `slot`, logs "It is safe to use Beacon" and runs `then` with the platform; otherwise it logs the
// error. Throws when the Beacon service is not running (the caller's guarded block logs it).
void start_beacon_dependency_check(engine::Component& self, const BeaconAppSlot& slot,
                                   std::function<void(pkg::beacon::Platform&)> then);

// Beacon's tasks hold their continuations until they end; a run that stops first (a short headless
// run) waits here, at most `seconds`, for the checks and fetches it started, so that they end with
// the service still there. Any thread may add; the app waits on the main thread before it stops Beacon.
void keep_until_settled(std::function<bool(double seconds)> wait_for_end);
void settle_beacon_tasks(double seconds);

}  // namespace game
