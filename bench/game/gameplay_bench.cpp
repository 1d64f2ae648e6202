// The game as a player's phone would run it, minus drawing: how long the level scene takes to
// load, what a frame of logic and physics costs while the autopilot drives the heaviest level (with
// all thirty levels built, as the game has them, and with only the active one, to show that the
// inactive levels cost nothing), and how fast a whole autopilot run goes.
//   build/release/bench/game/gameplay_bench
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/autopilot_run.h"
#include "app/driving_hooks.h"
#include "app/game_app.h"
#include "engine/core/engine.h"
#include "game/state/prefs.h"

namespace {

app::AppOptions options() {
    return app::AppOptions::headless_run(HR_CONTENT_DIR);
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

// One GamePlay frame while the autopilot drives level 30. Argument 0: the scene as the game builds
// it, all thirty levels; 1: the other 29 levels destroyed after the set-up, so the scene holds the
// active level only. The ratio of the two medians is what the inactive levels cost.
void BM_GamePlayFrame(benchmark::State& state) {
    const bool only_active = state.range(0) == 1;
    app::GameApp game(options());
    engine::Engine& e = game.engine();
    game::prefs().set_int("CurrentLevel", k_heaviest_level - 1);
    app::DrivingDriver driver(game);
    driver.set_autopilot(true);
    game.start_scene("GamePlay");
    game.run_frames(2);
    if (only_active)
        if (engine::Object* levels = e.find_by_path("/Levels"))
            for (engine::Object* level : levels->children())
                if (!level->active_self()) e.destroy(*level);
    // Past the intro and count-down, into the driving (which lasts past the 1 800 timed frames).
    game.run_frames(600);
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        e.run_headless_frame();
        const auto t1 = std::chrono::steady_clock::now();
        const double dt = std::chrono::duration<double>(t1 - t0).count();
        times.push_back(dt);
        state.SetIterationTime(dt);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_ms"] = times[times.size() / 2] * 1e3;
        state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)] * 1e3;
    }
    state.counters["objects"] = static_cast<double>(e.object_count());
}
BENCHMARK(BM_GamePlayFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1800);

// One whole autopilot run; the counters are the run's own frame-time percentiles and its speed in
// game seconds per second of wall time.
void BM_AutopilotHeaviestLevel(benchmark::State& state) {
    for (auto _ : state) {
        app::GameApp game(options());
        const auto t0 = std::chrono::steady_clock::now();
        const auto report = app::run_autopilot(game, k_heaviest_level, 600.0);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const auto& stats = game.stats();
        state.counters["finished"] = report.finished ? 1 : 0;
        state.counters["game_s"] = report.seconds;
        // With the scene load, and the frames alone (what a long session sees).
        state.counters["game_s_per_wall_s"] = wall > 0.0 ? report.seconds / wall : 0.0;
        state.counters["frames_game_s_per_wall_s"] = stats.total() > 0.0 ? report.seconds / stats.total() : 0.0;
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
