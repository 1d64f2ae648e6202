// The game as a player's phone would run it, minus drawing: how long the level scene takes to
// load, what a frame of logic and physics costs while the autopilot drives the level with the most
// set pieces (with every level's content built, and with the played level's only, as the game
// builds it), the same comparison for every level, and how fast a whole autopilot run goes.
//   build/release/bench/game/gameplay_bench
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/autopilot_run.h"
#include "app/driving_hooks.h"
#include "app/game_app.h"
#include "engine/core/engine.h"
#include "engine/core/subsystem.h"
#include "game/state/prefs.h"

namespace {

app::AppOptions options() {
    return app::AppOptions::headless_run(HR_CONTENT_DIR);
}

// CPU time of the calling thread: on a shared machine it leaves out the time the thread waited
// for a core, which wall time counts and which swamps the p99 of a 40 µs frame.
double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double median_of(std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}
double p99_of(std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, v.size() * 99 / 100)];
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
    double median = 0.0, p99 = 0.0;          // wall seconds
    double cpu_median = 0.0, cpu_p99 = 0.0;  // thread CPU seconds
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
    std::vector<double> times, cpu;
    times.reserve(static_cast<size_t>(frames));
    cpu.reserve(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double c0 = thread_cpu_seconds();
        const auto t0 = std::chrono::steady_clock::now();
        e.run_headless_frame();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        cpu.push_back(thread_cpu_seconds() - c0);
        if (state) state->SetIterationTime(times.back());
    }
    FrameTimes out;
    out.median = median_of(times);
    out.p99 = p99_of(times);
    out.cpu_median = median_of(cpu);
    out.cpu_p99 = p99_of(cpu);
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
    std::vector<double> times, cpu;
    for (auto _ : state) {
        const double c0 = thread_cpu_seconds();
        const auto t0 = std::chrono::steady_clock::now();
        e.run_headless_frame();
        const auto t1 = std::chrono::steady_clock::now();
        const double dt = std::chrono::duration<double>(t1 - t0).count();
        cpu.push_back(thread_cpu_seconds() - c0);
        times.push_back(dt);
        state.SetIterationTime(dt);
    }
    state.counters["median_ms"] = median_of(times) * 1e3;
    state.counters["p99_ms"] = p99_of(times) * 1e3;
    state.counters["cpu_median_ms"] = median_of(cpu) * 1e3;
    state.counters["cpu_p99_ms"] = p99_of(cpu) * 1e3;
    state.counters["objects"] = static_cast<double>(e.object_count());
}
BENCHMARK(BM_GamePlayFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1800);

// The median of each figure over several runs.
FrameTimes median_run(std::vector<FrameTimes> runs) {
    auto pick = [&](double FrameTimes::*f) {
        std::vector<double> v;
        for (const FrameTimes& r : runs) v.push_back(r.*f);
        return median_of(v);
    };
    FrameTimes out;
    out.median = pick(&FrameTimes::median);
    out.p99 = pick(&FrameTimes::p99);
    out.cpu_median = pick(&FrameTimes::cpu_median);
    out.cpu_p99 = pick(&FrameTimes::cpu_p99);
    out.objects = runs.front().objects;
    return out;
}

// For level N (the argument): frame median and p99 with every level built ÷ the same with the
// played level only, each from 1 200 frames of the same stretch of the run (the runs are the same
// to the last bit), the median of three runs of each, taken in turn; in wall time and in the
// thread's CPU time (the steadier of the two on a busy machine).
void BM_BuiltLevelsCost(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<FrameTimes> all_runs, one_runs;
        for (int i = 0; i < 3; ++i) {
            all_runs.push_back(time_frames(level, true, 1200));
            one_runs.push_back(time_frames(level, false, 1200));
        }
        const FrameTimes all = median_run(all_runs);
        const FrameTimes one = median_run(one_runs);
        state.SetIterationTime(all.median * 1200);
        state.counters["all_median_us"] = all.median * 1e6;
        state.counters["one_median_us"] = one.median * 1e6;
        state.counters["ratio_median"] = one.median > 0.0 ? all.median / one.median : 0.0;
        state.counters["ratio_p99"] = one.p99 > 0.0 ? all.p99 / one.p99 : 0.0;
        state.counters["cpu_ratio_median"] = one.cpu_median > 0.0 ? all.cpu_median / one.cpu_median : 0.0;
        state.counters["cpu_ratio_p99"] = one.cpu_p99 > 0.0 ? all.cpu_p99 / one.cpu_p99 : 0.0;
        state.counters["all_objects"] = static_cast<double>(all.objects);
        state.counters["one_objects"] = static_cast<double>(one.objects);
    }
}
BENCHMARK(BM_BuiltLevelsCost)->DenseRange(1, 30)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// One whole autopilot run of level 30 (the longest course); the counters are the run's own
// frame-time percentiles and its speed in game seconds per second of wall time.
// Notes the thread's CPU time when a scene has loaded, to tell the load from the frames.
struct LoadClock : engine::Subsystem {
    double loaded_cpu = 0.0;
    void scene_loaded(engine::Engine&) override { loaded_cpu = thread_cpu_seconds(); }
};

void BM_AutopilotLevel30(benchmark::State& state) {
    for (auto _ : state) {
        LoadClock clock;  // outlives the game, which calls it when it shuts down
        app::GameApp game(options());
        game.engine().add_subsystem(clock);
        const double c0 = thread_cpu_seconds();
        const auto t0 = std::chrono::steady_clock::now();
        const auto report = app::run_autopilot(game, 30, 600.0);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = thread_cpu_seconds() - c0;
        const double frames_cpu = thread_cpu_seconds() - clock.loaded_cpu;
        state.counters["cpu_game_s_per_cpu_s"] = cpu > 0.0 ? report.seconds / cpu : 0.0;
        state.counters["cpu_frames_game_s_per_cpu_s"] = frames_cpu > 0.0 ? report.seconds / frames_cpu : 0.0;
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
