// Settings-store writes at the pace the game makes them: a handful per 1/60 s frame, for long
// enough that the write-ahead log is folded many times, with and without another program keeping
// the disk busy. The figure that matters is the worst write: it is a frame's stall.
#include "engine/store/keys.h"
#include "engine/store/settings_store.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using engine::SettingsStore;
using Clock = std::chrono::steady_clock;

struct ScratchDir {
    fs::path path;
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "hr-store-pace-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Another program on the same disk: writes 8 MB at a time and syncs it, without pause.
class BusyDisk {
public:
    explicit BusyDisk(const fs::path& dir) : file_(dir / "neighbour.bin"), thread_([this] { run(); }) {}
    ~BusyDisk() {
        stop_ = true;
        thread_.join();
        std::error_code ec;
        fs::remove(file_, ec);
    }

private:
    void run() {
        std::vector<char> block(1 << 20, 'x');
        while (!stop_) {
            const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) return;
            for (int i = 0; i < 8 && !stop_; ++i) {
                if (::write(fd, block.data(), block.size()) < 0) break;
            }
            ::fsync(fd);
            ::close(fd);
        }
    }
    fs::path file_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// What a level writes per frame: the spectators' animation flags (mostly the value already
// stored), now and then a checkpoint, coins or a level number. `timed` runs and times one write.
// With `every_write_changes`, each flag gets a new value every frame, so no write is skipped.
template <class Timed>
void write_frame(SettingsStore& store, int frame, bool every_write_changes, Timed&& timed) {
    for (int s = 0; s < 6; ++s) {
        const std::string flag = engine::composite_key("TauntAnimation", s);
        timed([&] { store.set_int(flag, every_write_changes ? frame : (frame / 90 + s) % 2); });
        if (frame % 30 == s) {
            const std::string animation = engine::composite_key("Animation", s);
            timed([&] { store.set_string(animation, frame % 60 < 30 ? "idle" : "taunt"); });
        }
    }
    if (frame % 120 == 0) timed([&] { store.set_int("CheckPoint", frame / 120 % 2); });
    if (frame % 300 == 7) timed([&] { store.set_int("TotalCash", 5000 + frame); });
    if (frame % 600 == 11) timed([&] { store.set_float("Volume", static_cast<float>(frame % 100) / 100.0f); });
}

// Each write timed on its own over range(1) seconds of frames at 60 per second; range(0) = 1
// with a neighbour keeping the disk busy; range(2) = 1 when every write changes its key.
void BM_WritesAtGamePace(benchmark::State& state) {
    const bool busy_disk = state.range(0) != 0;
    const int frames = static_cast<int>(state.range(1)) * 60;
    const bool changing = state.range(2) != 0;
    std::vector<double> us;
    for (auto _ : state) {
        ScratchDir dir;
        auto store = SettingsStore::open(dir.path / "settings.db");
        std::unique_ptr<BusyDisk> neighbour;
        if (busy_disk) neighbour = std::make_unique<BusyDisk>(dir.path);
        us.clear();
        us.reserve(static_cast<size_t>(frames) * 8);
        auto timed = [&](auto&& write) {
            const auto t0 = Clock::now();
            write();
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        };
        const auto start = Clock::now();
        for (int frame = 0; frame < frames; ++frame) {
            write_frame(*store, frame, changing, timed);
            std::this_thread::sleep_until(start + std::chrono::microseconds(16667) * (frame + 1));
        }
    }
    std::sort(us.begin(), us.end());
    state.counters["writes"] = static_cast<double>(us.size());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
    state.counters["p999_us"] = us[us.size() * 999 / 1000];
    state.counters["max_us"] = us.back();
}
BENCHMARK(BM_WritesAtGamePace)
    ->ArgNames({"busy_disk", "seconds", "all_change"})
    ->Args({0, 20, 0})
    ->Args({1, 20, 0})
    ->Args({0, 20, 1})
    ->Args({1, 20, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
