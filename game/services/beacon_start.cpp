// The Beacon dependency check and its continuation on Beacon's worker thread.
#include "game/services/beacon_start.h"

#include <spdlog/spdlog.h>

#include "game/ads/outside_services.h"
#include "packages/beacon/beacon.h"

namespace game {

// Attaches a continuation to Beacon's dependency check that, on success, publishes the default app
// in the slot and then runs the caller's callback. The component is used only up front, for its
// engine and its description, and is not captured itself.
void start_beacon_dependency_check(engine::Component& self, const BeaconAppSlot& slot,
                                   std::function<void(beacon::Platform&)> then) {
    beacon::Platform& platform = require_service(outside_services(self.engine()).beacon, "the Beacon service");
    // Captured as a pointer so the continuation uses this same platform, which must outlive it.
    beacon::Platform* p = &platform;
    // Only this service and the log are touched off the main thread.
    platform.check_and_fix_dependencies_async().continue_with(
        [p, slot, then = std::move(then), who = self.describe()](const beacon::Task<beacon::DependencyStatus>& task) {
            try {
                const beacon::DependencyStatus status = task.result();
                if (task.is_completed() && status == beacon::DependencyStatus::available) {
                    // Stored before the callback runs, so the callback can already read the slot.
                    slot->store(&p->default_app());
                    spdlog::info("It is safe to use Beacon");
                    if (then) then(*p);
                } else {
                    spdlog::error("Could not resolve all Beacon dependencies: {}", beacon::to_string(status));
                }
            } catch (const std::exception& e) {
                // An exception from the callback also lands here, with the slot already filled.
                spdlog::error("{}: {}", who, e.what());
            }
        });
}

}  // namespace game
