// The game as a player's phone would run it, minus drawing: how long the level scene takes to
// load, what a frame of logic and physics costs while the autopilot drives the level with the most
// set pieces (with every level's content built, and with the played level's only, as the game
// builds it), the same comparison for every level, and how fast a whole autopilot run goes.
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

// Level 29 has the most set pieces (twice level 30's): `hazardrun levels` lists them per level.
constexpr int k_heaviest_level = 29;
// Past the count-down (7.8 s) into the driving, on every level but the two with intros.
constexpr int k_warm_up_frames = 600;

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

struct FrameTimes {
    double median = 0.0, p99 = 0.0;  // seconds
    size_t objects = 0;
};

// `frames` GamePlay frames of level `level` while the autopilot drives, after the warm-up. With
// `all_built`, every level's content is built at the start, as if the scene had built it all.
FrameTimes time_frames(int level, bool all_built, int frames, benchmark::State* state = nullptr) {
    app::GameApp game(options());
    engine::Engine& e = game.engine();
    game::prefs().set_int("CurrentLevel", level - 1);
    app::DrivingDriver driver(game);
    driver.set_autopilot(true);
    game.start_scene("GamePlay");
    if (all_built) e.build_deferred_parts();
    game.run_frames(k_warm_up_frames);
    std::vector<double> times;
    times.reserve(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        e.run_headless_frame();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (state) state->SetIterationTime(times.back());
    }
    std::sort(times.begin(), times.end());
    FrameTimes out;
    out.median = times[times.size() / 2];
    out.p99 = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    out.objects = e.object_count();
    return out;
}

// One GamePlay frame while the autopilot drives level 29. Argument 0: every level's content
// built; 1: the played level's only, as the game has it. The ratio of the two is what the levels
// not played cost (BM_BuiltLevelsCost has it for every level).
void BM_GamePlayFrame(benchmark::State& state) {
    const bool only_active = state.range(0) == 1;
    app::GameApp game(options());
    engine::Engine& e = game.engine();
    game::prefs().set_int("CurrentLevel", k_heaviest_level - 1);
    app::DrivingDriver driver(game);
    driver.set_autopilot(true);
    game.start_scene("GamePlay");
    if (!only_active) e.build_deferred_parts();
    game.run_frames(k_warm_up_frames);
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

// For level N (the argument): frame median and p99 with every level built ÷ the same with the
// played level only, each from 1 200 frames of the same stretch of the same run.
void BM_BuiltLevelsCost(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const FrameTimes all = time_frames(level, true, 1200);
        const FrameTimes one = time_frames(level, false, 1200);
        state.SetIterationTime(all.median * 1200);
        state.counters["all_median_us"] = all.median * 1e6;
        state.counters["one_median_us"] = one.median * 1e6;
        state.counters["ratio_median"] = one.median > 0.0 ? all.median / one.median : 0.0;
        state.counters["ratio_p99"] = one.p99 > 0.0 ? all.p99 / one.p99 : 0.0;
        state.counters["all_objects"] = static_cast<double>(all.objects);
        state.counters["one_objects"] = static_cast<double>(one.objects);
    }
}
BENCHMARK(BM_BuiltLevelsCost)->DenseRange(1, 30)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// One whole autopilot run of level 30 (the longest course); the counters are the run's own
// frame-time percentiles and its speed in game seconds per second of wall time.
void BM_AutopilotLevel30(benchmark::State& state) {
    for (auto _ : state) {
        app::GameApp game(options());
        const auto t0 = std::chrono::steady_clock::now();
        const auto report = app::run_autopilot(game, 30, 600.0);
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
BENCHMARK(BM_AutopilotLevel30)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
