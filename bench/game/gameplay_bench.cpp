// The game as a player's phone would run it, minus drawing: how long the level scene takes to
// load, and what a frame of logic and physics costs while the autopilot drives the heaviest level.
//   build/release/bench/game/gameplay_bench
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>

#include "app/autopilot_run.h"
#include "app/game_app.h"
#include "game/state/prefs.h"

namespace {

app::AppOptions options() {
    app::AppOptions o;
    o.headless = true;
    o.in_memory_store = true;
    o.quiet = true;
    o.content_dir = HR_CONTENT_DIR;
    return o;
}

// The last level has the longest course and the most set pieces.
constexpr int k_heaviest_level = 30;

void BM_LoadGamePlayScene(benchmark::State& state) {
    app::GameApp game(options());
    game::prefs().set_int("CurrentLevel", k_heaviest_level - 1);
    const int index = game.engine().build_index_of("GamePlay");
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        game.engine().load_scene_now(index);
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        game.frame();
    }
    state.counters["objects"] = static_cast<double>(game.engine().object_count());
}
BENCHMARK(BM_LoadGamePlayScene)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// One whole autopilot run; the counters are the run's own frame-time percentiles.
void BM_AutopilotHeaviestLevel(benchmark::State& state) {
    for (auto _ : state) {
        app::GameApp game(options());
        const auto report = app::run_autopilot(game, k_heaviest_level, 600.0);
        const auto& stats = game.stats();
        state.counters["finished"] = report.finished ? 1 : 0;
        state.counters["frames"] = static_cast<double>(stats.count());
        state.counters["median_ms"] = stats.percentile(0.5) * 1e3;
        state.counters["p99_ms"] = stats.percentile(0.99) * 1e3;
        state.counters["max_ms"] = stats.max() * 1e3;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_AutopilotHeaviestLevel)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
