// The render system's walk of a level-sized scene: 2000 props of 20 shapes in many colours, cars
// made of parts, particle effects; frame built and planned by the null renderer (no GL), so the
// numbers are the CPU side of drawing the scene, plus the draw calls and triangles it leads to.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/fx/particle_settings.h"
#include "engine/fx/particle_system.h"
#include "engine/render/null_renderer.h"
#include "engine/render/render_system.h"
#include "engine/render/scene_components.h"

namespace {

using namespace engine;
using namespace engine::render;

// Fills an empty engine with the scene BM_SceneFrame draws, then runs it forward so the particle
// effects are already going when timing starts. Everything is placed by formula from the loop
// index, with no random numbers, so each call lays out the same level.
void build_level(Engine& engine) {
    Object& cam = engine.create_object("Camera");
    cam.set_position({0.0f, 30.0f, -260.0f});
    cam.look_at({0.0f, 0.0f, 0.0f});
    cam.add_component<scene::Camera>().far_plane = 600.0f;
    engine.create_object("Sun").add_component<Light>();
    // The prop loop indexes this with i % 20, so it must keep 20 entries. Eight names appear
    // twice, which leaves 12 different shapes.
    const char* shapes[] = {"box", "wedge", "cylinder", "cone", "sphere", "capsule", "torus", "tree", "rock",
                            "barrel", "traffic_cone", "car_wheel", "box", "tree", "rock", "barrel", "cone",
                            "sphere", "cylinder", "traffic_cone"};
    for (int i = 0; i < 2000; ++i) {
        Object& o = engine.create_object("Prop" + std::to_string(i));
        // Turning by the golden angle (about 2.4 radians) while the radius grows with the square
        // root of i spreads the props evenly without lining them up. The radius runs from 14 at i
        // = 0 to about 407 at i = 1999; z is squashed to 0.6 of that, about 244, so the props stay
        // in front of the camera at z = -260.
        const float a = float(i) * 2.399963f, r = 14.0f + 8.8f * std::sqrt(float(i));
        o.set_position({std::cos(a) * r, 0.0f, std::sin(a) * r * 0.6f});
        auto& f = o.add_component<MeshFilter>();
        f.shape = shapes[i % 20];
        // The size changes every 20 props, one full pass over the shapes, so each entry comes in
        // both sizes: prop 3 is a cone of size 1, prop 23 a cone of size 1.5.
        f.size = Vec3(i % 40 < 20 ? 1.0f : 1.5f);
        // Red repeats every 5 props and blue every 3, giving 15 colours; prop 7 gets red 0.4 and
        // blue 0.33.
        f.colour = {float(i % 5) / 5.0f, 0.5f, float(i % 3) / 3.0f, 1.0f};
        o.add_component<MeshRenderer>();
    }
    for (int c = 0; c < 5; ++c) {
        Object& car = engine.create_object("Car" + std::to_string(c));
        car.set_position({float(c) * 4.0f - 8.0f, 0.0f, 10.0f});
        // Each part sits at its joint, as the car prefabs place them.
        const struct { const char* shape; Vec3 at; } parts[] = {{"car:body", {0.0f, 0.6f, 0.0f}},
                                                                {"car:cabin", {0.0f, 0.85f, -0.35f}}};
        for (const auto& part : parts) {
            Object& p = engine.create_object(part.shape, &car);
            p.set_local_position(part.at);
            p.add_component<MeshFilter>().shape = part.shape;
            p.add_component<MeshRenderer>();
        }
        auto& fx = car.add_component<fx::ParticleSystem>();
        if (const auto* preset = fx::particle_preset("smoke")) fx.settings = *preset;
        fx.play();
    }
    for (int i = 0; i < 120; ++i) engine.run_headless_frame();  // particles up to their steady count
}

void BM_SceneFrame(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    // Must come before build_level, which looks up "smoke" among the presets and leaves the
    // default particle settings when it finds none.
    fx::load_particle_presets_file(std::string(HR_CONTENT_DIR) + "/config/particle_presets.json");
    Engine engine{EngineConfig{true, 1}};
    build_level(engine);
    NullRenderer renderer(1280, 720);
    RenderSystem system(renderer);
    std::vector<double> ms;
    // The engine does not advance here, so every iteration draws the same moment of the scene.
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        system.render(engine);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    const RenderStats& s = system.last_stats();
    state.counters["median_ms"] = ms[ms.size() / 2];
    // With 200 samples this reads index 198; with 100 or fewer it is the slowest frame.
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["draw_calls"] = s.draw_calls;
    state.counters["triangles"] = static_cast<double>(s.triangles);
    state.counters["instances"] = s.instances;
    state.counters["meshes"] = static_cast<double>(system.uploaded_meshes());
}
// With no fixed iteration count, the library may call the function several times while choosing
// one, rebuilding the level each time.
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
