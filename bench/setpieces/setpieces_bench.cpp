// The set pieces as a phone would run them, minus drawing:
// - the frame in which a 500-triangle prop shatters (one piece object, collider and body per
//   triangle, all made in that frame), and the frames while its pieces fly, in wall time and in
//   the main thread's CPU time (steadier on a busy machine); compare builds with
//   --benchmark_filter=Shatter --benchmark_repetitions=5 and the medians of the counters;
// - the frame cost of the level with the most set pieces, driven by the autopilot, against the same
//   level with its "Extras" group switched off;
// - ten minutes of game time after the car has entered the barrel truck's zone twice: live objects
//   and the cost of a physics step at the start against the end.
//   build/release/bench/setpieces/setpieces_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "app/driving_hooks.h"
#include "app/game_app.h"
#include "engine/core/engine.h"
#include "engine/physics/scene_physics.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/scene_components.h"
#include "game/setpieces/TriangleExplosion.h"
#include "game/state/prefs.h"

namespace {

using Clock = std::chrono::steady_clock;

app::AppOptions options() {
    return app::AppOptions::headless_run(HR_CONTENT_DIR);
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

// A frame's cost as the main thread's CPU time: on a machine shared with other jobs, wall time
// also counts the time the thread waited for a core.
double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct FrameCost {
    double wall_ms = 0.0;
    double cpu_ms = 0.0;
};

FrameCost costed_frame(engine::Engine& e) {
    const double c0 = thread_cpu_ms();
    const auto t0 = Clock::now();
    e.run_headless_frame();
    return {std::chrono::duration<double, std::milli>(Clock::now() - t0).count(), thread_cpu_ms() - c0};
}

double timed_frame(engine::Engine& e) {
    const auto t0 = Clock::now();
    e.run_headless_frame();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

engine::Object& ground(engine::Engine& e) {
    engine::Object& g = e.create_object("Ground");
    g.set_position({0.0f, -0.5f, 0.0f});
    e.find_by_name("Ground")->add_component<engine::physics::BoxCollider>().size = {400.0f, 1.0f, 400.0f};
    return g;
}

// ---- a 500-triangle prop shattering ----

void BM_Shatter500Triangles(benchmark::State& state) {
    app::GameApp game(options());
    engine::Engine& e = game.engine();
    ground(e);
    engine::render::MeshData mesh = engine::render::mesh_builder::plane({5.0f, 2.0f}, 25, 10);
    std::vector<double> shatter_ms, shatter_cpu_ms, flying_ms, flying_cpu_ms;
    size_t pieces = 0;
    int asleep = 0;
    for (auto _ : state) {
        engine::Object& prop = e.create_object("Prop");
        prop.set_active(false);
        prop.set_position({0.0f, 1.5f, 0.0f});
        prop.add_component<engine::render::MeshFilter>().set_mesh(mesh);
        prop.add_component<engine::render::MeshRenderer>();
        prop.add_component<engine::physics::BoxCollider>().size = {5.0f, 0.1f, 2.0f};
        prop.add_component<game::TriangleExplosion>().shater = true;
        const size_t before = e.object_count();
        prop.set_active(true);  // shatters in the next frame, once its one-frame wait is over
        const FrameCost shatter = costed_frame(e);
        shatter_ms.push_back(shatter.wall_ms);
        shatter_cpu_ms.push_back(shatter.cpu_ms);
        pieces = e.object_count() - before;
        state.SetIterationTime(shatter.wall_ms / 1e3);
        // The pieces fly for 5 to 10 s; time the first 5 s of it, then let the rest go.
        for (int f = 0; f < 300; ++f) {
            const FrameCost c = costed_frame(e);
            flying_ms.push_back(c.wall_ms);
            flying_cpu_ms.push_back(c.cpu_ms);
        }
        // Pieces that have come to rest sleep and cost no physics step.
        asleep = 0;
        for (auto* rb : e.find_components<engine::physics::Rigidbody>()) asleep += rb->is_sleeping();
        for (int f = 0; f < 330; ++f) e.run_headless_frame();
    }
    state.counters["pieces"] = static_cast<double>(pieces);
    state.counters["asleep_after_5s"] = asleep;
    state.counters["shatter_median_ms"] = percentile(shatter_ms, 0.5);
    state.counters["shatter_max_ms"] = *std::max_element(shatter_ms.begin(), shatter_ms.end());
    state.counters["shatter_cpu_median_ms"] = percentile(shatter_cpu_ms, 0.5);
    state.counters["flying_median_ms"] = percentile(flying_ms, 0.5);
    state.counters["flying_p99_ms"] = percentile(flying_ms, 0.99);
    state.counters["flying_cpu_median_ms"] = percentile(flying_cpu_ms, 0.5);
    state.counters["flying_cpu_p99_ms"] = percentile(flying_cpu_ms, 0.99);
}
BENCHMARK(BM_Shatter500Triangles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// ---- the level with the most set pieces, with and without them ----

// Level 29 carries the escort and fifteen other set pieces (see `hazardrun levels`).
constexpr int k_busiest_level = 29;

struct LevelRun {
    std::vector<double> frame_ms;
    bool finished = false;
};

LevelRun drive(int level, bool extras) {
    app::GameApp game(options());
    engine::Engine& e = game.engine();
    game::prefs().set_int("CurrentLevel", level - 1);
    app::DrivingDriver driver(game);
    const auto& a = game.config().value("autopilot", nlohmann::json::object());
    driver.set_ready_object(a.value("ready_object", std::string()));
    driver.set_autopilot(true);
    LevelRun run;
    if (!game.start_scene("GamePlay")) return run;
    char path[64];
    std::snprintf(path, sizeof path, "/Levels/Level%02d/Extras", level - 1);
    if (engine::Object* group = e.find_by_path(path); group && !extras) group->set_active(false);
    const std::string complete = a.value("complete_object", std::string());
    for (int f = 0; f < 60 * 90; ++f) {
        run.frame_ms.push_back(timed_frame(e));
        if (engine::Object* done = complete.empty() ? nullptr : e.find_by_path(complete);
            done && done->active_in_hierarchy()) {
            run.finished = true;
            break;
        }
    }
    return run;
}

void BM_BusiestLevelWithAndWithoutSetPieces(benchmark::State& state) {
    for (auto _ : state) {
        const LevelRun with = drive(k_busiest_level, true);
        const LevelRun without = drive(k_busiest_level, false);
        state.counters["finished"] = with.finished ? 1 : 0;
        state.counters["with_median_ms"] = percentile(with.frame_ms, 0.5);
        state.counters["with_p99_ms"] = percentile(with.frame_ms, 0.99);
        state.counters["without_median_ms"] = percentile(without.frame_ms, 0.5);
        state.counters["without_p99_ms"] = percentile(without.frame_ms, 0.99);
        state.counters["median_ratio"] = percentile(with.frame_ms, 0.5) / percentile(without.frame_ms, 0.5);
        state.counters["p99_ratio"] = percentile(with.frame_ms, 0.99) / percentile(without.frame_ms, 0.99);
    }
}
BENCHMARK(BM_BusiestLevelWithAndWithoutSetPieces)->Unit(benchmark::kSecond)->Iterations(1);

// ---- ten minutes of the barrel spawner ----

double physics_step_ms(app::GameApp& game, int steps) {
    std::vector<double> ms;
    for (int i = 0; i < steps; ++i) {
        const auto t0 = Clock::now();
        game.physics().physics_step(game.engine(), engine::Time::k_physics_step);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return percentile(ms, 0.5);
}

void BM_BarrelSpawnerTenMinutes(benchmark::State& state) {
    for (auto _ : state) {
        app::GameApp game(options());
        engine::Engine& e = game.engine();
        ground(e);
        game.loader().instantiate("setpieces/barrel_truck");
        engine::Object& car = e.create_object("Car");
        car.set_tag("Playercar");
        car.set_position({0.0f, 1.0f, -40.0f});
        car.add_component<engine::physics::Rigidbody>().use_gravity = false;
        car.add_component<engine::physics::BoxCollider>().size = {1.8f, 1.0f, 4.0f};
        e.run_headless_frame();
        for (int entry = 0; entry < 2; ++entry) {
            car.set_position({0.0f, 1.0f, 0.0f});
            game.run_frames(3);
            car.set_position({0.0f, 1.0f, -40.0f});
            game.run_frames(3);
        }
        // Both spawners running: from 8 s after the second entry.
        game.run_seconds(9.0);
        const double objects_start = static_cast<double>(e.object_count());
        std::vector<double> start_frames, end_frames;
        for (int f = 0; f < 600; ++f) start_frames.push_back(timed_frame(e));
        const double step_start = physics_step_ms(game, 200);
        const int minutes_frames = 60 * 60 * 10;
        for (int f = 0; f < minutes_frames - 1200; ++f) e.run_headless_frame();
        for (int f = 0; f < 600; ++f) end_frames.push_back(timed_frame(e));
        const double step_end = physics_step_ms(game, 200);
        state.counters["objects_start"] = objects_start;
        state.counters["objects_end"] = static_cast<double>(e.object_count());
        state.counters["frame_median_start_ms"] = percentile(start_frames, 0.5);
        state.counters["frame_median_end_ms"] = percentile(end_frames, 0.5);
        state.counters["frame_p99_end_ms"] = percentile(end_frames, 0.99);
        state.counters["physics_step_start_ms"] = step_start;
        state.counters["physics_step_end_ms"] = step_end;
        state.counters["physics_step_ratio"] = step_end / std::max(step_start, 1e-6);
    }
}
BENCHMARK(BM_BarrelSpawnerTenMinutes)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
