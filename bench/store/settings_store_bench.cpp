// Write latency percentiles, the write-ahead log bound, read cost and open time of the settings store.
#include "engine/store/keys.h"
#include "engine/store/settings_store.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

namespace fs = std::filesystem;
using engine::SettingsStore;

struct ScratchDir {
    fs::path path;
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "hr-store-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The keys a play session writes: a few dozen, mixed types.
std::vector<std::string> session_keys() {
    std::vector<std::string> keys = {"CurrentLevel", "UnlockLevel", "TotalCash", "SelectedCar",
                                     "ReSpawn",      "CheckPoint",  "Fail",      "Volume",
                                     "Reward",       "Rewarded"};
    for (int i = 0; i < 30; ++i) keys.push_back(engine::composite_key("Tries", i));
    for (int i = 0; i < 10; ++i) keys.push_back(engine::composite_key("PurchasedCar", i));
    return keys;
}

// 10 000 writes, each timed on its own: the figure that matters is the worst frame stall.
void BM_WriteLatency(benchmark::State& state) {
    const auto keys = session_keys();
    constexpr int writes = 10000;
    std::vector<double> us;
    us.reserve(writes);
    for (auto _ : state) {
        ScratchDir dir;
        auto store = SettingsStore::open(dir.path / "settings.db");
        us.clear();
        for (int i = 0; i < writes; ++i) {
            const std::string& key = keys[static_cast<size_t>(i) % keys.size()];
            const auto t0 = std::chrono::steady_clock::now();
            switch (i % 3) {
                case 0: store->set_int(key, i); break;
                case 1: store->set_float(key, static_cast<float>(i) * 0.5f); break;
                default: store->set_string(key, "Respawn"); break;
            }
            const auto t1 = std::chrono::steady_clock::now();
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
    }
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
    state.counters["max_us"] = us.back();
}
BENCHMARK(BM_WriteLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

// Writes without a pause for a few seconds of play time, as a runaway caller would make them: the
// write-ahead log must stay bounded (the writer folds it back past SettingsStore::wal_page_limit
// pages), and the cost of doing so shows in the latency figures.
void BM_LogUnderWritesWithoutPause(benchmark::State& state) {
    const auto keys = session_keys();
    const int writes = static_cast<int>(state.range(0));
    std::vector<double> us;
    us.reserve(static_cast<size_t>(writes));
    std::uintmax_t largest_log = 0;
    for (auto _ : state) {
        ScratchDir dir;
        const fs::path file = dir.path / "settings.db";
        const fs::path log = file.string() + "-wal";
        auto store = SettingsStore::open(file);
        us.clear();
        std::error_code ec;
        for (int i = 0; i < writes; ++i) {
            const std::string& key = keys[static_cast<size_t>(i) % keys.size()];
            const auto t0 = std::chrono::steady_clock::now();
            store->set_string(key, std::string(200, static_cast<char>('a' + i % 26)));
            const auto t1 = std::chrono::steady_clock::now();
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            if (i % 100 == 0) largest_log = std::max(largest_log, fs::file_size(log, ec));
        }
    }
    std::sort(us.begin(), us.end());
    state.counters["max_log_kb"] = static_cast<double>(largest_log) / 1024.0;
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
    state.counters["p999_us"] = us[us.size() * 999 / 1000];
    state.counters["max_us"] = us.back();
}
BENCHMARK(BM_LogUnderWritesWithoutPause)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Reads cycle over 50 stored keys (hit) or 50 similar keys never written (miss), so no single
// lucky or unlucky bucket decides the figure.
void BM_Read(benchmark::State& state, bool hit) {
    ScratchDir dir;
    auto store = SettingsStore::open(dir.path / "settings.db");
    const auto keys = session_keys();
    for (size_t i = 0; i < keys.size(); ++i) store->set_int(keys[i], static_cast<int32_t>(i));
    std::vector<std::string> probes = keys;
    if (!hit) {
        for (auto& key : probes) key += "_";
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->get_int(probes[i], 0));
        if (++i == probes.size()) i = 0;
    }
}
BENCHMARK_CAPTURE(BM_Read, hit, true);
BENCHMARK_CAPTURE(BM_Read, miss, false);

// Start-up cost, integrity check included, for a store far larger than the game's.
void BM_Open(benchmark::State& state) {
    ScratchDir dir;
    const fs::path file = dir.path / "settings.db";
    {
        auto store = SettingsStore::open(file);
        for (int i = 0; i < state.range(0); ++i) {
            store->set_string(engine::composite_key("Animation", i), "idle");
        }
    }
    for (auto _ : state) benchmark::DoNotOptimize(SettingsStore::open(file));
}
BENCHMARK(BM_Open)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
