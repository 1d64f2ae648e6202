// Frame cost of a level-sized scene: 2000 props of 20 kinds, roads, water, 200 particles, drawn at
// 1280x720 (llvmpipe under Xvfb on the test machines), and the planning cost alone.
#include <algorithm>
#include <chrono>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include "engine/render/gl.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/null_renderer.h"
#include "engine/render/render_target.h"
#include "engine/render/window.h"
#include "tests/render/demo_scene.h"
#include "tests/support/xvfb_display.h"

namespace {

using namespace engine::render;

constexpr int props = 2000, particles = 200;

// The showcase frame seen from the far end of the level, looking over most of its props.
FrameData level_frame(const render_test::DemoMeshes& meshes, float t) {
    FrameData frame = render_test::demo_frame(meshes, t, props, particles);
    frame.camera.position = {0.0f, 30.0f, -260.0f};
    frame.camera.look_at({0.0f, 0.0f, 0.0f});
    return frame;
}

// Median and 99th percentile of the per-frame times, reported next to the draw counts.
void report(benchmark::State& state, std::vector<double>& ms, const RenderStats& s) {
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return;
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["draw_calls"] = s.draw_calls;
    state.counters["triangles"] = static_cast<double>(s.triangles);
    state.counters["shadow_tris"] = static_cast<double>(s.shadow_triangles);
    state.counters["instances"] = s.instances;
    state.counters["culled"] = s.culled;
}

void BM_GlLevelFrame(benchmark::State& state) {
    std::string error;
    auto display = hrtest::XvfbDisplay::ensure(error);
    auto window = display ? Window::create({"Hazard Run", 1280, 720, false, false, true}, error) : nullptr;
    auto renderer = window ? GlRenderer::create(1280, 720, error) : nullptr;
    auto target = renderer ? RenderTarget::create(1280, 720, error) : nullptr;
    if (!target) {
        state.SkipWithError(error.c_str());
        return;
    }
    renderer->set_target(target.get());
    const render_test::DemoMeshes meshes = render_test::upload_demo_meshes(*renderer);
    std::vector<double> ms;
    float t = 0.0f;
    for (auto _ : state) {
        const FrameData frame = level_frame(meshes, t);
        const auto start = std::chrono::steady_clock::now();
        renderer->render(frame);
        glFinish();  // count the GPU's (here llvmpipe's) work, not just the submission
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        t += 1.0f / 60.0f;
    }
    report(state, ms, renderer->stats());
    target.reset();
    renderer.reset();
    window.reset();
    SDL_Quit();
}
BENCHMARK(BM_GlLevelFrame)->Unit(benchmark::kMillisecond)->Iterations(120);

void BM_PlanLevelFrame(benchmark::State& state) {
    NullRenderer renderer(1280, 720);
    const render_test::DemoMeshes meshes = render_test::upload_demo_meshes(renderer);
    const FrameData frame = level_frame(meshes, 1.0f);
    std::vector<double> ms;
    for (auto _ : state) {
        renderer.render(frame);
        ms.push_back(renderer.stats().cpu_ms);
    }
    report(state, ms, renderer.stats());
}
BENCHMARK(BM_PlanLevelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
