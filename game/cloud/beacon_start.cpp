// The Beacon dependency check and its continuation on Beacon's worker thread.
#include "game/cloud/beacon_start.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <spdlog/spdlog.h>

#include "game/outside/outside_services.h"
#include "packages/beacon/beacon.h"

namespace game {

namespace {
std::mutex g_pending_mutex;
std::vector<std::function<bool(double)>> g_pending;
}  // namespace

void keep_until_settled(std::function<bool(double seconds)> wait_for_end) {
    std::lock_guard lock(g_pending_mutex);
    g_pending.push_back(std::move(wait_for_end));
}

void settle_beacon_tasks(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    bool waited = false;
    for (;;) {
        std::vector<std::function<bool(double)>> waits;
        {
            std::lock_guard lock(g_pending_mutex);
            waits.swap(g_pending);
        }
        if (waits.empty()) {
            if (!waited) return;
            // The continuations of what just ended run on Beacon's worker next; give them a moment
            // to start their own tasks.
            waited = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        waited = true;
        for (auto& w : waits) {
            const double left = std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count();
            if (left <= 0.0 || !w(left)) {
                spdlog::warn("Beacon: a task was still running when the game stopped");
                return;
            }
        }
        // A continuation that just ran may have started a fetch: wait for that one too.
    }
}

void start_beacon_dependency_check(engine::Component& self, const BeaconAppSlot& slot,
                                   std::function<void(pkg::beacon::Platform&)> then) {
    pkg::beacon::Platform& platform = require_service(outside_services(self.engine()).beacon, "the Beacon service");
    pkg::beacon::Platform* p = &platform;
    // Only this service and the log are touched off the main thread.
    const pkg::beacon::Task<pkg::beacon::DependencyStatus> check = platform.check_and_fix_dependencies_async();
    keep_until_settled([check](double s) { return check.wait(s); });
    check.continue_with(
        [p, slot, then = std::move(then), who = self.describe()](const pkg::beacon::Task<pkg::beacon::DependencyStatus>& task) {
            try {
                const pkg::beacon::DependencyStatus status = task.result();
                if (task.is_completed() && status == pkg::beacon::DependencyStatus::available) {
                    slot->store(&p->default_app());
                    spdlog::info("It is safe to use Beacon");
                    if (then) then(*p);
                } else {
                    spdlog::error("Could not resolve all Beacon dependencies: {}", pkg::beacon::to_string(status));
                }
            } catch (const std::exception& e) {
                spdlog::error("{}: {}", who, e.what());
            }
        });
}

}  // namespace game
