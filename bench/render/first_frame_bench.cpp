// The game in a real window on Mesa's software driver, as a player starts it: how long from
// launching the executable until the first frame is on screen, the longest frame of the second
// after it (what was put off until then must not stall the screen), and the peak resident memory
// of the process, for the start screen, the menu and a level. Each case launches `hazardrun` afresh
// (a fresh data folder each time) on a private Xvfb display when there is no DISPLAY.
//   build/release/bench/render/first_frame_bench            (HR_GAME=path: time another build)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/xvfb_display.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::unique_ptr<hrtest::XvfbDisplay>& display() {
    static std::unique_ptr<hrtest::XvfbDisplay> d;
    return d;
}

struct Launch {
    bool ok = false;
    double first_frame_ms = 0.0;  // from exec to the first frame swapped onto the screen
    double peak_rss_mb = 0.0;
    double longest_early_frame_ms = -1.0;  // the longest frame of the first second after the first
    std::string log;
};

// Runs the game with `args` for a few seconds of real time and reads back what it said.
Launch launch(const std::vector<std::string>& args) {
    Launch out;
    char dir_pattern[] = "/tmp/hr-first-frame-XXXXXX";
    if (!mkdtemp(dir_pattern)) return out;
    const fs::path dir = dir_pattern;
    const fs::path log = dir / "game.log";
    // HR_GAME names another build of the game, to compare two side by side.
    const char* game = std::getenv("HR_GAME");
    std::vector<std::string> argv = {game && *game ? game : HR_GAME_BINARY, "--data-dir", (dir / "data").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"--seconds", "3"});

    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        FILE* f = std::freopen(log.c_str(), "w", stdout);
        if (f) dup2(fileno(f), STDERR_FILENO);
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // Bounded: a game that does not quit on its own is stopped.
    for (int waited = 0; waited < 300; ++waited) {
        if (wait4(pid, &status, WNOHANG, &usage) == pid) break;
        if (waited == 299) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
        }
        usleep(100000);
    }
    // The console may show only warnings: the game's own log file has every line.
    for (const fs::path& file : {log, dir / "data" / "hazardrun.log"}) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        out.log += text.str();
    }
    std::error_code ec;
    fs::remove_all(dir, ec);

    // The window loop logs "first frame on screen at T s (monotonic)": the same clock as ours.
    const auto at = out.log.find("first frame on screen at ");
    if (at == std::string::npos) return out;
    const double shown_s = std::atof(out.log.c_str() + at + std::string("first frame on screen at ").size());
    const double start_s = std::chrono::duration<double>(t0.time_since_epoch()).count();
    out.first_frame_ms = (shown_s - start_s) * 1000.0;
    out.peak_rss_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    // "window: first second after the first frame: N frames, longest frame M ms"
    const std::string longest = ", longest frame ";
    if (const auto pacing = out.log.find("first second after the first frame: "); pacing != std::string::npos)
        if (const auto l = out.log.find(longest, pacing); l != std::string::npos)
            out.longest_early_frame_ms = std::atof(out.log.c_str() + l + longest.size());
    out.ok = WIFEXITED(status);
    return out;
}

void BM_FirstFrameInAWindow(benchmark::State& state, std::vector<std::string> args) {
    if (!display()) {
        std::string error;
        display() = hrtest::XvfbDisplay::ensure(error);
        if (!display()) {
            state.SkipWithError(("no display: " + error).c_str());
            return;
        }
        setenv("DISPLAY", display()->name().c_str(), 1);
    }
    std::vector<double> ms, rss, early;
    for (auto _ : state) {
        const Launch run = launch(args);
        if (!run.ok) {
            state.SkipWithError(("the game did not show a frame and quit: " + run.log.substr(0, 400)).c_str());
            return;
        }
        ms.push_back(run.first_frame_ms);
        rss.push_back(run.peak_rss_mb);
        if (run.longest_early_frame_ms >= 0.0) early.push_back(run.longest_early_frame_ms);
        state.SetIterationTime(run.first_frame_ms / 1e3);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["first_frame_median_ms"] = ms[ms.size() / 2];
    state.counters["first_frame_max_ms"] = ms.back();
    state.counters["peak_rss_max_mb"] = *std::max_element(rss.begin(), rss.end());
    if (!early.empty()) {
        std::sort(early.begin(), early.end());
        state.counters["first_second_longest_frame_median_ms"] = early[early.size() / 2];
        state.counters["first_second_longest_frame_max_ms"] = early.back();
    }
}
BENCHMARK_CAPTURE(BM_FirstFrameInAWindow, start_screen, std::vector<std::string>{})
    ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstFrameInAWindow, menu, std::vector<std::string>{"--scene", "MainMenu"})
    ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstFrameInAWindow, level_1, std::vector<std::string>{"--level", "1"})
    ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstFrameInAWindow, level_29, std::vector<std::string>{"--level", "29"})
    ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
