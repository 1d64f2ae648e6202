// The Beacon remote configuration: defaults, fetch, activate, and the log of each outcome.
#include "game/cloud/RemoteConfigFetcher.h"

#include <ctime>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/core/object.h"
#include "game/outside/outside_services.h"
#include "packages/beacon/beacon.h"

namespace game {


namespace {
// Brings up Beacon's remote configuration as a chain of steps, each started by the one before.
// StartServices runs the dependency check, whose callback enters SaveDefaultValues; that sets the
// defaults and calls FetchDataAsync, and the end of the fetch leads to FetchComplete on the main
// thread. From the callback on, the steps are static and pass the platform along instead of using
// the component.
std::string time_text(pkg::beacon::SystemTime t) {
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    // The formatted text takes 23 characters and its terminator for a four-digit year, so 32 bytes
    // hold it.
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return buf;
}
}  // namespace

void RemoteConfigFetcher::on_create() {
    Instance.set_long_lived(*this);
    StartServices();
}

void RemoteConfigFetcher::StartServices() {
    guarded(*this, [&] {
        start_beacon_dependency_check(*this, app_, [](pkg::beacon::Platform& p) { SaveDefaultValues(p); });
    });
}

void RemoteConfigFetcher::SaveDefaultValues(pkg::beacon::Platform& platform) {
    // There is no component here to hand to guarded, so this step catches and logs its own
    // exceptions.
    try {
        platform.remote_config().set_defaults_async({});
        FetchDataAsync(platform);
    } catch (const std::exception& e) {
        spdlog::error("RemoteConfigFetcher: {}", e.what());
    }
}

pkg::beacon::Task<pkg::beacon::Nothing> RemoteConfigFetcher::FetchDataAsync(pkg::beacon::Platform& platform) {
    spdlog::info("Fetching data...");
    // A cache age of zero accepts no stored values, so each call asks the server.
    pkg::beacon::Task<pkg::beacon::Nothing> task = platform.remote_config().fetch_async(std::chrono::seconds(0));
    // The lambda holds its own copy of the task, so the wait does not depend on this function's
    // local variable.
    keep_until_settled([task](double s) { return task.wait(s); });
    // The continuation runs after this function may have returned, so it captures a pointer to the
    // platform itself, which must still exist by then.
    pkg::beacon::Platform* p = &platform;
    task.continue_with_on_main_thread(platform.main_queue(),
                                      [p](const pkg::beacon::Task<pkg::beacon::Nothing>& t) { FetchComplete(*p, t); });
    return task;
}

void RemoteConfigFetcher::FetchComplete(pkg::beacon::Platform& platform, const pkg::beacon::Task<pkg::beacon::Nothing>& fetchTask) {
    try {
        // Cancelled and faulted are tested first, so the success line is logged only when neither
        // applies.
        if (fetchTask.is_canceled())
            spdlog::info("Fetch canceled.");
        else if (fetchTask.is_faulted())
            spdlog::info("Fetch encountered an error.");
        else if (fetchTask.is_completed())
            spdlog::info("Fetch completed successfully!");
        // Read whatever the task's outcome, since the status and failure reason here decide what
        // happens next.
        const pkg::beacon::ConfigInfo info = platform.remote_config().info();
        switch (info.last_fetch_status) {
            case pkg::beacon::LastFetchStatus::success:
                // Only a successful fetch is activated. The call is not waited for, so the log
                // line follows the request and not its end.
                platform.remote_config().activate_async();
                spdlog::info("Remote data loaded and ready (last fetch time {}).", time_text(info.fetch_time));
                break;
            case pkg::beacon::LastFetchStatus::failure:
                if (info.last_fetch_failure_reason == pkg::beacon::FetchFailureReason::throttled)
                    spdlog::info("Fetch throttled until {}", time_text(info.throttled_end_time));
                else if (info.last_fetch_failure_reason == pkg::beacon::FetchFailureReason::error)
                    spdlog::info("Fetch failed for unknown reason");
                break;
            case pkg::beacon::LastFetchStatus::pending:
                spdlog::info("Latest Fetch call still pending.");
                break;
        }
    } catch (const std::exception& e) {
        spdlog::error("RemoteConfigFetcher: {}", e.what());
    }
}

void RemoteConfigFetcher::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name).HR_METHOD(StartServices);
}

}  // namespace game
