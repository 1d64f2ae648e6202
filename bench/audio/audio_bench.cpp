// Start-up synthesis of the built-in clips and the cost of mixing one audio block.
#include "engine/audio/clip_library.h"
#include "engine/audio/mixer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_SynthesiseBuiltinClips(benchmark::State& state) {
    for (auto _ : state) {
        engine::audio::ClipLibrary library;
        library.add_builtin_clips();
        benchmark::DoNotOptimize(library.size());
    }
}
BENCHMARK(BM_SynthesiseBuiltinClips)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// One 1024-frame block (about 21 ms of sound) with `voices` voices at assorted pitches.
void BM_MixBlock(benchmark::State& state) {
    engine::audio::ClipLibrary library;
    library.add_builtin_clips();
    engine::audio::Mixer mixer(library);
    const char* names[] = {"engine", "music", "blast", "boost", "splash"};
    for (int v = 0; v < state.range(0); ++v)
        mixer.play(names[v % 5], {.volume = 0.3f, .pitch = 0.8f + 0.05f * static_cast<float>(v), .loop = true});
    std::vector<float> block(2048);
    for (auto _ : state) {
        mixer.mix(block.data(), 1024);
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(BM_MixBlock)->Arg(1)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
