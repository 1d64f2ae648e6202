// Every following spectator reads and writes its three stored keys once a real second, and looks the
// car up by tag on every tick and every frame of a wait. This drives one level twice in one run, with
// and without forty taunters around the spawn that follow the car from the count-down on, and
// reports the frame cost of logic and physics (headless, nothing drawn; main-thread CPU time and
// wall time) and what one store write costs meanwhile, on a real store file.
//   build/release/bench/characters/characters_bench
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "app/driving_hooks.h"
#include "app/game_app.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/io/content_loader.h"
#include "game/state/prefs.h"

namespace {

constexpr int k_level = 10;            // 1-based, as on the command line
constexpr int k_followers = 40;
constexpr int k_measured_frames = 1200;  // 20 s of driving once the HUD is up

// CPU time of the calling (main) thread: what the frame's logic and physics cost, much less
// disturbed than wall time by whatever else the machine runs.
double thread_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

struct Run {
    std::vector<double> frame_ms;      // wall time
    std::vector<double> frame_cpu_ms;  // main-thread CPU time
    std::vector<double> write_us;
    int followers = 0;
    int following = 0;  // followers whose follow ticks have decided something by the end
};

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(std::llround(q * static_cast<double>(v.size() - 1))));
    return v[i];
}

std::string config_string(const nlohmann::json& config, const char* key) {
    if (!config.contains("autopilot") || !config["autopilot"].contains(key)) return {};
    return config["autopilot"][key].get<std::string>();
}

Run drive(bool with_crowd) {
    app::AppOptions o;
    o.headless = true;
    o.fresh = true;  // a store file of its own, as on a phone
    o.quiet = true;
    o.content_dir = HR_CONTENT_DIR;
    app::GameApp game(o);
    engine::Engine& e = game.engine();
    game::prefs().set_int("CurrentLevel", k_level - 1);
    app::DrivingDriver driver(game);
    const std::string ready = config_string(game.config(), "ready_object");
    driver.set_ready_object(ready);
    driver.set_autopilot(true);
    Run run;
    if (!game.start_scene("GamePlay")) return run;

    if (with_crowd) {
        char level[32];
        std::snprintf(level, sizeof level, "/Levels/Level%02d/Extras", k_level - 1);
        engine::Object* extras = e.find_by_path(level);
        // A ring behind and beside the spawn, 14 to 18 m out: every one of them has the car within
        // its reactive distance (25 m or more) from the first frame, and none stands on the road.
        for (int k = 0; k < k_followers; ++k) {
            engine::Object& t = game.loader().instantiate("characters/taunter", extras);
            t.set_name("Follower" + std::to_string(k + 1));
            const double a = (70.0 + 220.0 * k / (k_followers - 1)) * 3.14159265358979 / 180.0;
            const double r = 14.0 + 4.0 * (k % 3) / 2.0;
            t.set_position({static_cast<float>(r * std::sin(a)), 0.0f, static_cast<float>(r * std::cos(a))});
            ++run.followers;
        }
    }
    const auto is_up = [&](const std::string& path) {
        engine::Object* ob = path.empty() ? nullptr : e.find_by_path(path);
        return ob && ob->active_in_hierarchy();
    };
    for (int guard = 0; guard < 60 * 60 && !is_up(ready); ++guard) game.frame();

    auto& store = game::prefs();
    for (int f = 0; f < k_measured_frames; ++f) {
        const double c0 = thread_ms();
        const auto t0 = std::chrono::steady_clock::now();
        game.frame();
        const auto t1 = std::chrono::steady_clock::now();
        run.frame_cpu_ms.push_back(thread_ms() - c0);
        store.set_int("BenchProbe", f);
        const auto t2 = std::chrono::steady_clock::now();
        run.frame_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        run.write_us.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    for (int k = 0; k < run.followers; ++k)
        run.following += !store.get_string("AnimationFollower" + std::to_string(k + 1), "").empty();
    return run;
}

void append(Run& into, const Run& from) {
    into.frame_ms.insert(into.frame_ms.end(), from.frame_ms.begin(), from.frame_ms.end());
    into.frame_cpu_ms.insert(into.frame_cpu_ms.end(), from.frame_cpu_ms.begin(), from.frame_cpu_ms.end());
    into.write_us.insert(into.write_us.end(), from.write_us.begin(), from.write_us.end());
    into.followers = from.followers;
    into.following = std::max(into.following, from.following);
}

// Runs with and without the crowd alternate, so a change in the machine's load meets both alike;
// the percentiles are over the frames of all runs of a kind.
constexpr int k_rounds = 3;

void BM_FortyFollowers(benchmark::State& state) {
    for (auto _ : state) {
        Run base, crowd;
        for (int r = 0; r < k_rounds; ++r) {
            append(base, drive(false));
            append(crowd, drive(true));
        }
        const auto put = [&](const char* name, double value) { state.counters[name] = value; };
        const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        put("followers", crowd.followers);
        put("following", crowd.following);
        const double bc = percentile(base.frame_cpu_ms, 0.5), bc99 = percentile(base.frame_cpu_ms, 0.99);
        const double cc = percentile(crowd.frame_cpu_ms, 0.5), cc99 = percentile(crowd.frame_cpu_ms, 0.99);
        put("base_cpu_median_ms", bc);
        put("base_cpu_p99_ms", bc99);
        put("crowd_cpu_median_ms", cc);
        put("crowd_cpu_p99_ms", cc99);
        // The worst frames are those in which many followers tick together: each tick writes its keys.
        put("base_cpu_max_ms", percentile(base.frame_cpu_ms, 1.0));
        put("crowd_cpu_max_ms", percentile(crowd.frame_cpu_ms, 1.0));
        put("cpu_median_ratio", ratio(cc, bc));
        put("cpu_p99_ratio", ratio(cc99, bc99));
        const double bm = percentile(base.frame_ms, 0.5), b99 = percentile(base.frame_ms, 0.99);
        const double cm = percentile(crowd.frame_ms, 0.5), c99 = percentile(crowd.frame_ms, 0.99);
        put("base_median_ms", bm);
        put("base_p99_ms", b99);
        put("crowd_median_ms", cm);
        put("crowd_p99_ms", c99);
        put("median_ratio", ratio(cm, bm));
        put("p99_ratio", ratio(c99, b99));
        put("base_write_median_us", percentile(base.write_us, 0.5));
        put("base_write_p99_us", percentile(base.write_us, 0.99));
        put("crowd_write_median_us", percentile(crowd.write_us, 0.5));
        put("crowd_write_p99_us", percentile(crowd.write_us, 0.99));
    }
}
BENCHMARK(BM_FortyFollowers)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
