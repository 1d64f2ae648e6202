// The analytics command: opens the queue of the data folder and prints the level report or the
// latest events. Reading never uploads anything.
#include "app/services_cli.h"

#include <ctime>
#include <iostream>

#include "packages/analytics/event_queue.h"
#include "packages/analytics/report.h"

namespace app {

namespace {

constexpr size_t k_default_tail = 20;

std::string format_time(int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03d", text, static_cast<int>(ms % 1000));
    return out;
}

int usage(std::ostream& err) {
    err << "usage: hazardrun analytics report [--json]   per level: starts, completions, failures, tries, rate\n"
           "       hazardrun analytics tail [N]          the latest N events (default 20)\n";
    return 2;
}

}  // namespace

int run_analytics_command(const std::vector<std::string>& args, const std::filesystem::path& data_dir,
                          std::ostream& out, std::ostream& err) {
    if (args.empty()) return usage(err);
    const std::string& action = args[0];
    bool json = false;
    size_t count = k_default_tail;
    if (action == "report") {
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i] != "--json") return usage(err);
            json = true;
        }
    } else if (action == "tail") {
        if (args.size() > 2) return usage(err);
        if (args.size() == 2) {
            try {
                size_t used = 0;
                const long n = std::stol(args[1], &used);
                if (used != args[1].size() || n <= 0) return usage(err);
                count = static_cast<size_t>(n);
            } catch (const std::exception&) {
                return usage(err);
            }
        }
    } else {
        return usage(err);
    }

    std::string error;
    auto queue = analytics::EventQueue::open({data_dir / analytics::queue_file_name}, error);
    if (!queue) {
        err << "analytics: cannot open the queue: " << error << "\n";
        return 1;
    }
    if (queue->open_report().moved_aside)
        err << "analytics: the queue was unreadable (" << queue->open_report().reason << "); it was moved to "
            << queue->open_report().moved_to.string() << "\n";

    if (action == "report") {
        const auto report = analytics::level_report(queue->all());
        if (json)
            out << analytics::to_json(report).dump(2) << "\n";
        else
            out << analytics::to_table(report);
        return 0;
    }
    const auto events = queue->latest(count);
    for (const auto& e : events)
        out << format_time(e.time_ms) << "  " << e.sink << "  " << e.name << "  " << e.params.dump() << "  "
            << (e.uploaded ? "sent" : "local") << "\n";
    if (events.empty()) out << "(no events yet)\n";
    if (const int64_t dropped = queue->dropped(); dropped > 0)
        out << dropped << " older events were dropped to keep the queue within its size\n";
    return 0;
}

int run_analytics_command(const std::vector<std::string>& args, const std::filesystem::path& data_dir) {
    return run_analytics_command(args, data_dir, std::cout, std::cerr);
}

}  // namespace app
