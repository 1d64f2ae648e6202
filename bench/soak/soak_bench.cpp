// An hour of game time, headless and as fast as the machine allows: the autopilot drives level
// after level, and resident memory is sampled as it goes. It must stay flat however long the game
// runs (frame statistics, journals and pools are all bounded).
//   build/release/bench/soak/soak_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/autopilot_run.h"
#include "app/game_app.h"
#include "engine/core/engine.h"

namespace {

constexpr double k_soak_game_seconds = 3600.0;
constexpr int k_levels = 30;

// Resident set size now, in MB (not the peak: the peak never comes down).
double resident_mb() {
    long pages_total = 0, pages_resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages_total, &pages_resident) != 2) pages_resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(pages_resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_SoakHourOfPlay(benchmark::State& state) {
    for (auto _ : state) {
        app::GameApp game(app::AppOptions::headless_run(HR_CONTENT_DIR));
        const auto t0 = std::chrono::steady_clock::now();
        double played = 0.0;
        int runs = 0;
        // (game seconds, MB) after each run.
        std::vector<std::pair<double, double>> samples;
        while (played < k_soak_game_seconds) {
            const int level = 1 + runs % k_levels;
            const auto report = app::run_autopilot(game, level, std::min(300.0, k_soak_game_seconds - played));
            played += std::max(report.seconds, 1.0);
            ++runs;
            samples.emplace_back(played, resident_mb());
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Growth is judged from the first ten minutes on: by then every level's content has been
        // loaded once and the allocator's pools have their working size.
        double base = samples.front().second;
        for (const auto& [t, mb] : samples)
            if (t <= 600.0) base = mb;
        double top = base;
        for (const auto& [t, mb] : samples)
            if (t > 600.0) top = std::max(top, mb);
        const double last = samples.back().second;
        state.counters["game_s"] = played;
        state.counters["wall_s"] = wall;
        state.counters["runs"] = runs;
        state.counters["frames"] = static_cast<double>(game.stats().count());
        state.counters["rss_10min_mb"] = base;
        state.counters["rss_max_after_mb"] = top;
        state.counters["rss_end_mb"] = last;
        state.counters["growth_mb_per_hour"] =
            played > 600.0 ? (last - base) / ((samples.back().first - 600.0) / 3600.0) : 0.0;
        state.counters["journal_entries"] = static_cast<double>(game.engine().journal().peek().size());
    }
}
BENCHMARK(BM_SoakHourOfPlay)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
