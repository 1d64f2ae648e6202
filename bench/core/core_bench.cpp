// What the frame's bookkeeping costs: delayed calls with many pending, a crowd of fast repeating
// calls, resuming many routines, and building a large scene from content.
//   build/release/bench/core/core_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/io/content_loader.h"

using namespace engine;

namespace {

class Ticker : public Component {
public:
    int ticks = 0;
    float speed = 1.0f;
    std::string label;
    void Tick() { ++ticks; }
};

class Spinner : public Component {
public:
    Vec3 axis{0.0f, 1.0f, 0.0f};
    float rate = 30.0f;
};

class Blinker : public Component {
public:
    bool on = true;
    int every = 3;
};

void register_bench_types(TypeRegistry& types) {
    types.add<Ticker>("Ticker").field("speed", &Ticker::speed).field("label", &Ticker::label).method("Tick", &Ticker::Tick);
    types.add<Spinner>("Spinner").field("axis", &Spinner::axis).field("rate", &Spinner::rate);
    types.add<Blinker>("Blinker").field("on", &Blinker::on).field("every", &Blinker::every);
}

// Cost per dispatched call, with 10 000 calls pending far in the future and a batch of 1 000 falling
// due each frame (scheduling them is not timed; the frame's other steps are, and are small here).
void BM_DelayedCallDispatch(benchmark::State& state) {
    Engine e;
    register_bench_types(e.types());
    std::vector<Ticker*> tickers;
    for (int i = 0; i < 100; ++i) tickers.push_back(&e.create_object("t" + std::to_string(i)).add_component<Ticker>());
    for (int i = 0; i < 10000; ++i) tickers[i % 100]->call_later("Tick", 1e6 + i);
    e.run_headless_frame();
    const int per_frame = 1000;
    int64_t dispatched = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < per_frame; ++i) tickers[i % 100]->call_later("Tick", 0.0);
        state.ResumeTiming();
        e.run_headless_frame();
        dispatched += per_frame;
    }
    state.SetItemsProcessed(dispatched);
    // Seconds per dispatched call, frame overhead included (printed with an SI prefix).
    state.counters["per_call"] = benchmark::Counter(static_cast<double>(dispatched),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DelayedCallDispatch)->Unit(benchmark::kMicrosecond);

// Scheduling alone: name lookup and queueing of one delayed call.
void BM_DelayedCallSchedule(benchmark::State& state) {
    Engine e;
    register_bench_types(e.types());
    auto& t = e.create_object("t").add_component<Ticker>();
    int64_t n = 0;
    for (auto _ : state) {
        t.call_later("Tick", 1e6);
        if (++n % 10000 == 0) {
            state.PauseTiming();
            t.cancel_all_calls();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(n);
}
BENCHMARK(BM_DelayedCallSchedule);

// One frame with 1 000 repeating calls every 0.001 s: about 17 000 runs per 1/60 s frame.
void BM_FastRepeatingCallsPerFrame(benchmark::State& state) {
    Engine e;
    register_bench_types(e.types());
    for (int i = 0; i < 1000; ++i) e.create_object("t" + std::to_string(i)).add_component<Ticker>().call_repeating("Tick", 0.001, 0.001);
    e.run_headless_frame();
    for (auto _ : state) e.run_headless_frame();
}
BENCHMARK(BM_FastRepeatingCallsPerFrame)->Unit(benchmark::kMillisecond);

Routine one_frame_forever(int* counter) {
    for (;;) {
        ++*counter;
        co_await next_frame();
    }
}

// 10 000 live routines, each resumed once per frame.
void BM_RoutineResumption(benchmark::State& state) {
    Engine e;
    register_bench_types(e.types());
    int counter = 0;
    for (int i = 0; i < 100; ++i) {
        auto& t = e.create_object("r" + std::to_string(i)).add_component<Ticker>();
        for (int k = 0; k < 100; ++k) t.start_routine(one_frame_forever(&counter));
    }
    e.run_headless_frame();
    const int before = counter;
    for (auto _ : state) e.run_headless_frame();
    // Seconds per resumption (printed with an SI prefix: "45n" is 45 ns).
    state.counters["per_resume"] = benchmark::Counter(
        static_cast<double>(counter - before), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResumption)->Unit(benchmark::kMillisecond);

// A generated scene of 5 000 objects with three components each, parsed and built.
void BM_LoadLargeScene(benchmark::State& state) {
    const auto root = std::filesystem::temp_directory_path() / "hazardrun-core-bench";
    std::filesystem::create_directories(root / "scenes");
    nlohmann::json objects = nlohmann::json::array();
    for (int i = 0; i < 5000; ++i) {
        objects.push_back({{"name", "Obj" + std::to_string(i)},
                           {"position", {i % 100, 0, i / 100}},
                           {"components",
                            {{{"type", "Ticker"}, {"speed", 1.5}, {"label", "x"}},
                             {{"type", "Spinner"}, {"axis", {0, 1, 0}}, {"rate", 45}},
                             {{"type", "Blinker"}, {"on", false}, {"every", 2}}}}});
    }
    std::ofstream(root / "scenes" / "big.json") << nlohmann::json{{"scene", "Big"}, {"objects", objects}}.dump();
    for (auto _ : state) {
        auto e = std::make_unique<Engine>();
        register_bench_types(e->types());
        auto loader = std::make_unique<io::ContentLoader>(*e, root);
        loader->build_scene("scenes/big");
        benchmark::DoNotOptimize(e->object_count());
        // Tearing the scene down is not part of the load.
        state.PauseTiming();
        loader.reset();
        e.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadLargeScene)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
