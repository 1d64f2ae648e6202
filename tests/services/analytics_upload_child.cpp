// The analytics uploader alone in a process: sends the queue at argv[1] to the collector at argv[2]
// (format argv[3]: json or clickhouse, table argv[4]) until nothing is pending, then exits 0. The
// tests kill it in the middle of a batch and start it again.
#include <cstdio>
#include <string>

#include "packages/analytics/event_queue.h"
#include "packages/analytics/uploader.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: analytics_upload_child QUEUE URL [json|clickhouse] [TABLE]\n");
        return 2;
    }
    std::string error;
    auto queue = pkg::analytics::EventQueue::open({argv[1]}, error);
    if (!queue) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    pkg::analytics::CollectorOptions options;
    options.url = argv[2];
    if (argc > 3 && !pkg::analytics::parse_collector_format(argv[3], options.format)) return 2;
    if (argc > 4) options.table = argv[4];
    options.batch_size = 50;
    options.backoff_initial_s = 0.05;
    options.backoff_max_s = 0.5;
    pkg::analytics::Uploader uploader(*queue, options);
    queue->set_on_commit([&] { uploader.notify(); });
    if (!uploader.start(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const bool idle = uploader.wait_idle(120.0);
    queue->set_on_commit(nullptr);
    uploader.stop();
    std::printf("sent %llu events in %llu batches\n", static_cast<unsigned long long>(uploader.stats().events_sent),
                static_cast<unsigned long long>(uploader.stats().batches_sent));
    return idle ? 0 : 1;
}
