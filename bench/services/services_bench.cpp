// What the outside services cost the frame: an analytics event enqueued on the main thread (each
// call timed: p50, p99, max), a remote settings getter, and how many frames an ad event raised on
// network A's thread waits before the main thread runs its handler.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <stdlib.h>

#include "engine/core/main_thread_queue.h"
#include "packages/ads_a/kestrel.h"
#include "packages/analytics/event_queue.h"
#include "packages/analytics/sinks.h"
#include "packages/remote_settings/remote_settings.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct ScratchDir {
    fs::path path;
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "hr-services-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void percentiles(benchmark::State& state, std::vector<double> us, const char* prefix = "") {
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<size_t>(q * us.size()))]; };
    state.counters[std::string(prefix) + "p50_us"] = at(0.50);
    state.counters[std::string(prefix) + "p99_us"] = at(0.99);
    state.counters[std::string(prefix) + "max_us"] = us.back();
}

// 20 000 level events through the standard sink, back to back (a far denser stream than a game
// sends), each call timed on its own; the writer thread commits behind them.
void BM_AnalyticsEnqueue(benchmark::State& state) {
    constexpr int events = 20000;
    std::vector<double> us;
    for (auto _ : state) {
        ScratchDir dir;
        std::string error;
        auto queue = pkg::analytics::EventQueue::open({dir.path / pkg::analytics::queue_file_name}, error);
        pkg::service_support::EventJournal journal;
        pkg::analytics::StandardEvents sink(*queue, &journal);
        us.clear();
        us.reserve(events);
        for (int i = 0; i < events; ++i) {
            const auto t0 = Clock::now();
            sink.custom_event("LevelStart", {{"Level", i % 30 + 1}});
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            if (i % 64 == 0) journal.take();  // the frame loop empties it once a frame
        }
        queue->flush();
    }
    percentiles(state, us);
    // The same work without a queue or a second thread (the event built, its id formatted, kept
    // in a vector), repeated for as long as the real loop ran: what this machine's scheduler alone
    // adds to the worst call.
    std::vector<double> base;
    std::vector<pkg::analytics::QueuedEvent> kept;
    kept.reserve(events);
    base.reserve(events * 4);
    const auto until = Clock::now() + std::chrono::milliseconds(250);
    for (int i = 0; Clock::now() < until; ++i) {
        const auto t0 = Clock::now();
        pkg::analytics::QueuedEvent e;
        e.sink = "standard";
        e.name = "LevelStart";
        e.params = nlohmann::json{{"Level", i % 30 + 1}};
        char id[33];
        std::snprintf(id, sizeof id, "%016llx%016llx", static_cast<unsigned long long>(i), 42ull);
        e.id = id;
        if (kept.size() == kept.capacity()) kept.clear();
        kept.push_back(std::move(e));
        base.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    percentiles(state, base, "baseline_");
}
BENCHMARK(BM_AnalyticsEnqueue)->Iterations(1)->Unit(benchmark::kMillisecond);

// One getter call against the shipped remote defaults (38 keys).
void BM_RemoteGetter(benchmark::State& state) {
    engine::MainThreadQueue main;
    pkg::remote_settings::Options o;
    o.defaults_file = fs::path(HR_CONTENT_DIR) / "config/remote_settings.json";
    o.interval_s = 0;
    pkg::remote_settings::Service service(o, main);
    service.start();
    const std::string keys[] = {"FailAdsOnOff", "FailAds", "completePanelInterstitialID", "Missing"};
    size_t i = 0;
    for (auto _ : state) {
        const std::string& k = keys[i++ & 3];
        if (i & 1)
            benchmark::DoNotOptimize(service.get_bool(k, false));
        else
            benchmark::DoNotOptimize(service.get_string(k, ""));
    }
}
BENCHMARK(BM_RemoteGetter);

// Frames at 60 Hz; network A loads interstitials whose "loaded" event (worker thread) is posted to
// the main-thread queue, drained at the start of each frame. Latency = the handling frame minus
// the frame during which the event was raised.
void BM_AdEventHandOver(benchmark::State& state) {
    constexpr int loads = 120;
    constexpr double frame_s = 1.0 / 60.0;
    std::vector<double> frames_late;
    for (auto _ : state) {
        const char* inventory = R"({"A": {"init_latency_s": 0, "units": {"*": {"latency_s": 0.013}}}})";
        pkg::service_support::AdInventory inv;
        std::string error;
        pkg::service_support::AdInventory::parse(nlohmann::json::parse(inventory), "bench", inv, error);
        pkg::service_support::AdStage stage(true);
        pkg::ads_a::Network network(inv.a, stage);
        network.initialize(nullptr);
        engine::MainThreadQueue main;
        const Clock::time_point t0 = Clock::now();
        auto frame_of = [&](Clock::time_point t) {
            return static_cast<long>(std::chrono::duration<double>(t - t0).count() / frame_s);
        };
        std::vector<std::shared_ptr<pkg::ads_a::InterstitialAd>> ads;
        frames_late.clear();
        long frame = 0;
        while (static_cast<int>(frames_late.size()) < loads && frame < 100000) {
            std::this_thread::sleep_until(t0 + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(frame * frame_s)));
            main.drain();  // step 1 of the frame
            if (frame % 3 == 0 && static_cast<int>(ads.size()) < loads) {
                auto ad = pkg::ads_a::InterstitialAd::create(network, "unit" + std::to_string(ads.size()));
                ad->on_ad_loaded += [&main, &frames_late, &frame, frame_of] {
                    const long raised = frame_of(Clock::now());
                    main.post([&frames_late, &frame, raised] { frames_late.push_back(static_cast<double>(frame - raised)); });
                };
                ad->load({});
                ads.push_back(std::move(ad));
            }
            ++frame;
        }
    }
    std::sort(frames_late.begin(), frames_late.end());
    state.counters["median_frames"] = frames_late[frames_late.size() / 2];
    state.counters["max_frames"] = frames_late.back();
    state.counters["events"] = static_cast<double>(frames_late.size());
}
BENCHMARK(BM_AdEventHandOver)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
