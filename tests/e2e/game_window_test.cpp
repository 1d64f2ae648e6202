// Plays the real `hazardrun` binary in a window on a private X display: it must draw a real
// picture into its screenshot, take the overlay key and other keys without dying, and quit cleanly.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#if __has_include(<stb/stb_image.h>)
#include <stb/stb_image.h>
#else
#include <stb_image.h>
#endif

#include "tests/support/child_process.h"
#include "tests/support/xvfb_display.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using hrtest::Child;
using hrtest::read_text;


// Output from a build that cannot open a window yet (it says so and runs headless).
bool has_no_window(const std::string& output) {
    // Both parts must be present: the words "not expected" alone could come from some other
    // complaint, and that should fail a test rather than skip it.
    const bool refused_option = output.find("not expected") != std::string::npos &&
                                (output.find("--screenshot") != std::string::npos ||
                                 output.find("--at") != std::string::npos);
    return refused_option || output.find("no window yet") != std::string::npos;
}

// The command goes through the shell, which is what makes the redirections in the callers work.
// The result is a wait status, so callers compare it with 0 and read nothing more from it.
int run_tool(const std::string& command) { return std::system(command.c_str()); }

// Gives each test an X display and its own temporary folder for game data, log and screenshot. A
// skip or fatal failure in SetUp keeps the test body from running, but TearDown still runs.
class GameWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        display_ = hrtest::XvfbDisplay::ensure(error);
        if (!display_) GTEST_SKIP() << "no X display: " << error;
        if (run_tool("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
        // This has to be a writable array, because mkdtemp replaces the X characters in place with
        // the name it created.
        char pattern[] = "/tmp/hazardrun-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // No sound card on test machines: SDL's silent driver keeps the audio path real.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        // dir_ stays empty when SetUp skipped before creating the folder, so there is nothing to
        // remove. After a failure the folder is kept, with the log and any screenshot in it.
        if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
    }

    std::vector<std::string> game_args(const fs::path& shot, double at) const {
        std::ostringstream when;
        // The stream prints the number in its short form, so 2.0 is passed as "2".
        when << at;
        return {HR_HAZARDRUN_BIN, "--data-dir", (dir_ / "data").string(), "--screenshot", shot.string(), "--at",
                when.str()};
    }

    std::unique_ptr<hrtest::XvfbDisplay> display_;
    fs::path dir_;
};

TEST_F(GameWindow, ScreenshotShowsAPicture) {
    const fs::path shot = dir_ / "shot.png", log = dir_ / "game.log";
    Child game(game_args(shot, 2.0), log);
    ASSERT_TRUE(game.started());
    const bool ended = game.wait(180s);
    const std::string output = read_text(log);
    // This comes before the checks on exit and screenshot, since a build that refuses the options
    // or runs headless would fail those instead of being skipped.
    if (has_no_window(output)) GTEST_SKIP() << "this hazardrun has no window yet";
    ASSERT_TRUE(ended) << "the game did not quit after its screenshot\n" << output;
    ASSERT_TRUE(game.exited_cleanly()) << game.describe_exit() << "\n" << output;
    ASSERT_TRUE(fs::exists(shot)) << output;

    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb_image return four bytes per pixel whatever the file holds, and the
    // pixel stride below depends on that; channels receives the file's own count.
    unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr) << "not a readable PNG: " << shot;
    EXPECT_GE(w, 320);
    EXPECT_GE(h, 240);
    // Not one flat colour: a drawn scene or menu has many.
    std::set<uint32_t> colours;
    // Looking at every seventh pixel is enough here, and the loop stops at 64 colours because the
    // check needs just 16. Alpha is left out of the packed value.
    for (int i = 0; i < w * h && colours.size() < 64; i += 7) {
        const unsigned char* p = pixels + static_cast<size_t>(i) * 4;
        colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
    stbi_image_free(pixels);
    EXPECT_GE(colours.size(), 16u) << "the screenshot is (nearly) one flat colour";
}

// Xvfb's software GL gives no vsync that waits: the loop must still stop at the refresh rate (60
// when unknown) instead of drawing as fast as the driver can, taking whole cores.
TEST_F(GameWindow, FramesAreCappedAtTheRefreshRateWithoutVsync) {
    const fs::path log = dir_ / "game.log";
    constexpr double k_seconds = 4.0;
    Child game({HR_HAZARDRUN_BIN, "--data-dir", (dir_ / "data").string(), "--seconds", "4", "--stats"}, log);
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(game.wait(180s)) << read_text(log);
    const std::string output = read_text(log);
    if (has_no_window(output)) GTEST_SKIP() << "this hazardrun has no window yet";
    ASSERT_TRUE(game.exited_cleanly()) << game.describe_exit() << "\n" << output;
    const size_t counts = output.find(" frames, draw calls");
    ASSERT_NE(counts, std::string::npos) << output;
    const size_t at = output.rfind("render: ", counts);
    ASSERT_NE(at, std::string::npos) << output;
    const unsigned long frames = std::stoul(output.substr(at + 8));
    // A little over 60 a second at most (a few frames of slack at the start).
    EXPECT_LE(frames, static_cast<unsigned long>(k_seconds * 60.0 * 1.1 + 10)) << output;
    EXPECT_GT(frames, 10u) << output;
}

TEST_F(GameWindow, TakesTheOverlayKeyAndOtherKeysWithoutDying) {
    const fs::path shot = dir_ / "overlay.png", log = dir_ / "game.log";
    // The screenshot mark is later than in the test above, since the game quits after its
    // screenshot and must still be running when the last key has been sent. The pauses between the
    // six keys alone add up to 1.8 seconds.
    Child game(game_args(shot, 8.0), log);
    ASSERT_TRUE(game.started());

    // The window appears once the game has started; then keys go to it through the X test extension.
    std::string window_id;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // The search ends when a window is found, when the game has exited or after 60 seconds, so an
    // early crash does not use up the whole limit.
    while (window_id.empty() && game.running() && std::chrono::steady_clock::now() < deadline) {
        const fs::path ids = dir_ / "window.txt";
        run_tool("xdotool search --name 'Hazard Run' > " + ids.string() + " 2>/dev/null");
        // The tool's output goes through a file because run_tool returns a status and no text.
        // Extraction takes the first id if several are listed, and an empty file leaves window_id
        // empty for another round.
        std::istringstream in(read_text(ids));
        in >> window_id;
        if (window_id.empty()) std::this_thread::sleep_for(200ms);
    }
    if (has_no_window(read_text(log))) GTEST_SKIP() << "this hazardrun has no window yet";
    ASSERT_FALSE(window_id.empty()) << "no game window appeared\n" << read_text(log);

    // The key commands below name no window, so they go to whichever one has the focus; without
    // this step they might not reach the game.
    run_tool("xdotool windowfocus --sync " + window_id + " >/dev/null 2>&1");
    for (const char* key : {"F3", "Down", "Return", "w", "space", "Escape"}) {
        EXPECT_EQ(run_tool(std::string("xdotool key --delay 60 ") + key + " >/dev/null 2>&1"), 0) << key;
        std::this_thread::sleep_for(300ms);
        // A crash needs a moment to show, so this check follows the pause and can name the key
        // that came just before it.
        ASSERT_TRUE(game.running()) << "the game died after key " << key << ": " << game.describe_exit() << "\n"
                                    << read_text(log);
    }
    // Surviving the keys is not enough: the game must still reach its screenshot, write it and
    // exit by itself.
    const bool ended = game.wait(180s);
    ASSERT_TRUE(ended) << read_text(log);
    EXPECT_TRUE(game.exited_cleanly()) << game.describe_exit() << "\n" << read_text(log);
    EXPECT_TRUE(fs::exists(shot));
}

// The window does not wait for the sound card: it opens once the first frame is on screen, and
// where none opens the game plays on silently, as before.
TEST_F(GameWindow, TheSoundCardOpensAfterTheFirstFrameOrTheGamePlaysSilently) {
    for (const char* driver : {"dummy", "no-such-driver"}) {
        SCOPED_TRACE(driver);
        setenv("SDL_AUDIODRIVER", driver, 1);
        const fs::path data = dir_ / driver, log = dir_ / (std::string(driver) + ".log");
        Child game({HR_HAZARDRUN_BIN, "--data-dir", data.string(), "--seconds", "1.5"}, log);
        ASSERT_TRUE(game.started());
        ASSERT_TRUE(game.wait(180s)) << read_text(log);
        ASSERT_TRUE(game.exited_cleanly()) << game.describe_exit() << "\n" << read_text(log);
        const std::string text = read_text(data / "hazardrun.log");  // debug lines included
        const size_t shown = text.find("first frame on screen at");
        const size_t opening = text.find("start-up: sound card opening");
        ASSERT_NE(shown, std::string::npos) << text;
        ASSERT_NE(opening, std::string::npos) << text;
        EXPECT_LT(shown, opening) << text;
        if (std::string(driver) == "dummy") {
            EXPECT_NE(text.find("playing through SDL driver \"dummy\"", opening), std::string::npos) << text;
            EXPECT_EQ(text.find("playing silently"), std::string::npos) << text;
        } else {
            EXPECT_NE(text.find("no sound device could be opened; playing silently", opening), std::string::npos)
                << text;
        }
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
