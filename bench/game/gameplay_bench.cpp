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
#include <memory>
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

// One level played twice at once, frame by frame in turn: one game with every level's content
// built, one with the played level's only. Both runs are the same to the last bit, so frame i of
// one does the same work as frame i of the other, and taking them in turn makes both see the
// same machine: a burst of load elsewhere lands on both instead of on whichever ran then.
struct PairedRun {
    std::unique_ptr<app::GameApp> game[2];  // 0: all built, 1: the played level only
    std::unique_ptr<app::DrivingDriver> driver[2];

    explicit PairedRun(int level) {
        for (int k = 0; k < 2; ++k) {
            game[k] = std::make_unique<app::GameApp>(options());
            use(k);
            game::prefs().set_int("CurrentLevel", level - 1);
            driver[k] = std::make_unique<app::DrivingDriver>(*game[k]);
            driver[k]->set_autopilot(true);
            game[k]->start_scene("GamePlay");
            if (k == 0) game[k]->engine().build_deferred_parts();
        }
    }
    ~PairedRun() {
        for (int k = 1; k >= 0; --k) {
            use(k);
            driver[k].reset();
            game[k].reset();
        }
    }
    // The game code reads the store through one process-wide handle: point it at this game's.
    void use(int k) { game::set_prefs(&game[k]->store()); }

    // Runs `count` frames of each game in turn (ABBA, so neither always goes first); with `cpu`
    // and `wall` given, keeps for frame i of game k the least thread CPU and wall time seen so far
    // in cpu[k][i] and wall[k][i] (the vectors start empty or filled by an earlier, identical run).
    void frames(int count, std::vector<double>* cpu = nullptr, std::vector<double>* wall = nullptr) {
        for (int i = 0; i < count; ++i) {
            for (int j = 0; j < 2; ++j) {
                const int k = (i % 2 == 0) ? j : 1 - j;
                use(k);
                const double c0 = thread_cpu_seconds();
                const auto t0 = std::chrono::steady_clock::now();
                game[k]->engine().run_headless_frame();
                const double w = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                const double c = thread_cpu_seconds() - c0;
                if (!cpu || !wall) continue;
                const auto at = static_cast<size_t>(i);
                if (cpu[k].size() <= at) {
                    cpu[k].push_back(c);
                    wall[k].push_back(w);
                } else {
                    cpu[k][at] = std::min(cpu[k][at], c);
                    wall[k][at] = std::min(wall[k][at], w);
                }
            }
        }
    }
};

// For level N (the argument): frame median and p99 with every level built ÷ the same with the
// played level only, from 2 000 frames of each past the count-down taken in turn (PairedRun), in
// the thread's CPU time (what the game costs) and in wall time (what a busy machine adds). The
// pair is played three times and each frame counts with its fastest play: the runs are the same
// to the last bit, so what differs between plays of one frame is only what the machine added,
// which otherwise decides which frames make the 1 % tail.
void BM_BuiltLevelsCost(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    constexpr int k_frames = 2000;  // with the warm-up, inside the shortest run (47.7 s)
    constexpr int k_plays = 3;
    for (auto _ : state) {
        std::vector<double> cpu[2], wall[2];
        bool same_run = true;
        size_t objects[2] = {};
        for (int play = 0; play < k_plays; ++play) {
            PairedRun run(level);
            run.frames(k_warm_up_frames);
            run.frames(k_frames, cpu, wall);
            // The two games really played alike: the car stands at the same spot in both.
            const engine::Object* car[2] = {run.game[0]->engine().find_by_tag("Playercar"),
                                            run.game[1]->engine().find_by_tag("Playercar")};
            same_run = same_run && car[0] && car[1] && car[0]->position() == car[1]->position();
            for (int k = 0; k < 2; ++k) objects[k] = run.game[k]->engine().object_count();
        }
        FrameTimes t[2];
        for (int k = 0; k < 2; ++k) {
            t[k].median = median_of(wall[k]);
            t[k].p99 = p99_of(wall[k]);
            t[k].cpu_median = median_of(cpu[k]);
            t[k].cpu_p99 = p99_of(cpu[k]);
            t[k].objects = objects[k];
        }
        const FrameTimes& all = t[0];
        const FrameTimes& one = t[1];
        state.SetIterationTime(all.median * k_frames);
        state.counters["all_median_us"] = all.cpu_median * 1e6;
        state.counters["one_median_us"] = one.cpu_median * 1e6;
        state.counters["all_p99_us"] = all.cpu_p99 * 1e6;
        state.counters["one_p99_us"] = one.cpu_p99 * 1e6;
        state.counters["cpu_ratio_median"] = one.cpu_median > 0.0 ? all.cpu_median / one.cpu_median : 0.0;
        state.counters["cpu_ratio_p99"] = one.cpu_p99 > 0.0 ? all.cpu_p99 / one.cpu_p99 : 0.0;
        state.counters["ratio_median"] = one.median > 0.0 ? all.median / one.median : 0.0;
        state.counters["ratio_p99"] = one.p99 > 0.0 ? all.p99 / one.p99 : 0.0;
        state.counters["all_objects"] = static_cast<double>(all.objects);
        state.counters["one_objects"] = static_cast<double>(one.objects);
        state.counters["same_run"] = same_run ? 1 : 0;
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
