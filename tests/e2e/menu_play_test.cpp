// Plays the front of the real `hazardrun` in a window on a private X display, as a player would:
// mouse clicks through the menu into the first training level, keys to drive, the pause, and a
// window close; the menu's keyboard focus from the arrow keys to Play and on to Quit; and a first
// start through the consent panel into a level whose car is destroyed twice, with a respawn by
// rewarded video and a failed level's interstitial closed by a click.
// Diagnostics: a failing check leaves the last frame it saw as a PPM in the test's /tmp folder.
// The test reads the window's pixels through Xlib and places the pointer from the menu's layout
// on the 1280x720 reference canvas, scaled to the window the way the game's canvas scales.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <nlohmann/json.hpp>

#include "tests/support/child_process.h"
#include "tests/support/xvfb_display.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using hrtest::Child;
using hrtest::read_text;


std::string shell_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

int run_tool(const std::string& command) { return std::system(command.c_str()); }

// Runs a command and returns what it printed on stdout (`status` gets its exit status).
std::string run_capture(const std::string& command, const fs::path& scratch, int* status = nullptr) {
    const int rc = run_tool(command + " > " + shell_quote(scratch.string()) + " 2>/dev/null");
    if (status) *status = rc;
    return read_text(scratch);
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// One captured frame of the game window, top-left origin.
struct Frame {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;

    bool empty() const { return pixels.empty(); }
    Rgb at(int x, int y) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    size_t distinct_colours(size_t enough) const {
        std::set<uint32_t> colours;
        for (size_t i = 0; i < pixels.size() && colours.size() < enough; i += 7)
            colours.insert(uint32_t(pixels[i].r) << 16 | uint32_t(pixels[i].g) << 8 | uint32_t(pixels[i].b));
        return colours.size();
    }
    // Share of pixels whose colour moved by more than a little between two frames of one size.
    double changed_share(const Frame& other) const {
        if (other.width != width || other.height != height || pixels.empty()) return 1.0;
        size_t changed = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            const Rgb& a = pixels[i];
            const Rgb& b = other.pixels[i];
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24) ++changed;
        }
        return static_cast<double>(changed) / static_cast<double>(pixels.size());
    }
};

// Colour families of the menu: orange plates, blue mode and level buttons.
// Tints (hover 0.96, pressed 0.78) keep the family.
bool is_orange(Rgb c) { return c.r > 170 && c.g > 80 && c.g < 180 && c.b < 90 && c.r > c.g + 50; }
bool is_blue(Rgb c) { return c.b > 150 && c.r < 110 && c.g > 60 && c.g < 160 && c.b > c.g + 40; }
bool is_white(Rgb c) { return c.r > 215 && c.g > 215 && c.b > 215; }
bool is_focus_yellow(Rgb c) { return c.r > 220 && c.g > 180 && c.g < c.r && c.b < 120; }
bool is_green(Rgb c) { return c.g > 120 && c.r < 90 && c.b < 110 && c.g > c.r + 60; }
bool is_purple(Rgb c) { return c.b > 160 && c.r > 100 && c.g < 110 && c.r > c.g + 40; }
bool alike(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 30; }
int brightness(Rgb c) { return c.r + c.g + c.b; }

// The game's content with two changes for a test that wants the car destroyed and every ad shown:
// a wall of burning barrels across level 1's road a little past its checkpoint, and ad units that
// always fill, with rewarded videos of 8 s.
void write_test_content(const fs::path& to) {
    fs::copy(HR_CONTENT_DIR, to, fs::copy_options::recursive);
    const auto rewrite = [](const fs::path& file, const std::function<void(nlohmann::json&)>& change) {
        nlohmann::json doc = nlohmann::json::parse(read_text(file));
        change(doc);
        std::ofstream(file) << doc.dump(1);
    };
    // The course bends and climbs later on; its first stretch runs straight and level from the spawn
    // point along +z, so the test's checkpoint and wall stand there, where a car held straight meets them.
    rewrite(to / "prefabs/levels/level00.json", [](nlohmann::json& level) {
        for (auto& group : level["children"]) {
            if (group.value("name", "") == "CheckPoints")
                for (auto& checkpoint : group["children"]) {
                    checkpoint["position"] = {0.0, 0.0, 20.0};
                    checkpoint["euler"] = {0.0, 0.0, 0.0};
                }
            if (group.value("name", "") != "Hurdles") continue;
            // Across the road and well beyond its edges, so that a car a little off the line meets it too.
            for (int i = 0; i < 24; ++i)
                group["children"].push_back({{"prefab", "setpieces/hurdle_fire"},
                                             {"name", "TestWall" + std::to_string(i)},
                                             {"position", {-10.0 + i, 0.0, 50.0}}});
        }
    });
    rewrite(to / "config/ad_networks.json", [](nlohmann::json& inventory) {
        for (const char* network : {"A", "U"}) {
            for (auto& [name, unit] : inventory[network]["units"].items()) unit.erase("probability");
            for (auto& [name, creative] : inventory[network]["creatives"].items())
                if (creative.contains("length_s") && (name == "reward" || name == "rewarded")) creative["length_s"] = 8;
            // A first session opens without interstitials; this test's level fails well inside it.
            inventory[network]["frequency_cap"]["first_session_grace_s"] = 0;
        }
    });
}

// The X side of the test: the game window's pixels and its close button.
class XClient {
public:
    explicit XClient(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {
        // A window gone mid-capture is an X error; the default handler would end the test process.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~XClient() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool ok() const { return dpy_ != nullptr; }

    bool size_of(Window w, int& width, int& height) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(dpy_, w, &attributes)) return false;
        width = attributes.width;
        height = attributes.height;
        return width > 0 && height > 0;
    }

    Frame capture(Window w) {
        Frame f;
        int width = 0, height = 0;
        if (!size_of(w, width, height)) return f;
        XImage* image = XGetImage(dpy_, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap);
        if (!image) return f;
        f.width = width;
        f.height = height;
        f.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        const auto channel = [](unsigned long pixel, unsigned long mask) {
            if (mask == 0) return 0;
            int shift = 0;
            while (!(mask & 1ul)) {
                mask >>= 1;
                ++shift;
            }
            return static_cast<int>(((pixel >> shift) & mask) * 255ul / mask);
        };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                f.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = {
                    channel(p, image->red_mask), channel(p, image->green_mask), channel(p, image->blue_mask)};
            }
        XDestroyImage(image);
        return f;
    }

    // What a window manager's close button sends: WM_DELETE_WINDOW through WM_PROTOCOLS.
    bool request_close(Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        const Status sent = XSendEvent(dpy_, w, False, NoEventMask, &e);
        XFlush(dpy_);
        return sent != 0;
    }

private:
    Display* dpy_ = nullptr;
};

// Writes a frame as a binary PPM, for a look at what the test saw when it fails.
void save_ppm(const Frame& f, const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << f.width << " " << f.height << "\n255\n";
    for (const Rgb& c : f.pixels) {
        const char bytes[3] = {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
        out.write(bytes, 3);
    }
}

// The canvas of the game's UI: 1280x720 reference units, origin bottom-left, y up, scaled by the
// geometric mean of the width and height ratios (its match of 0.5).
struct CanvasMap {
    int width = 1280, height = 720;
    double scale() const { return std::sqrt((width / 1280.0) * (height / 720.0)); }
    // A point given as an offset from the canvas centre, in window pixels (top-left, y down).
    std::pair<int, int> from_centre(double dx, double dy) const {
        const double s = scale();
        const double cx = width / s / 2.0 + dx, cy = height / s / 2.0 + dy;
        return {static_cast<int>(std::lround(cx * s)), static_cast<int>(std::lround(height - cy * s))};
    }
    // A point given as an offset from the canvas's top-right corner.
    std::pair<int, int> from_top_right(double dx, double dy) const {
        const double s = scale();
        const double cx = width / s + dx, cy = height / s + dy;
        return {static_cast<int>(std::lround(cx * s)), static_cast<int>(std::lround(height - cy * s))};
    }
};

// Where the menu's elements sit, as offsets from the canvas centre (content/scenes/main_menu.json).
struct Spot {
    double x, y;
};
constexpr Spot k_play{0, 40};              // 340x90
constexpr Spot k_cars{0, -60};             // 340x72
constexpr Spot k_settings{0, -150};        // 340x72
constexpr Spot k_quit{360, -300};          // 210x60, 60 above the bottom edge
constexpr Spot k_training{-360, 0};        // 300x220
constexpr Spot k_level01{-437.5, 110};     // 150x80, in a grid centred 70 below the canvas centre
constexpr Spot k_level02{-262.5, 110};     // 150x80
constexpr Spot k_pause_resume{-160, 40};   // 300x64, blue
constexpr Spot k_pause_settings{160, 40};  // 300x64, blue
constexpr Spot k_pause_replay{-160, -60};  // 300x64, orange
constexpr Spot k_pause_home{160, -60};     // 300x64, orange
constexpr Spot k_consent_accept{165, -165};   // 290x72, green (content/scenes/start.json)
constexpr Spot k_consent_privacy{-165, -165}; // 290x72, slate
constexpr Spot k_respawn_coins{-155, -110};   // 290x64, blue (content/scenes/gameplay.json)
constexpr Spot k_respawn_video{155, -110};    // 290x64, purple
constexpr Spot k_fail_replay{-130, -40};      // 240x64, blue
constexpr Spot k_fail_home{130, -40};         // 240x64, blue

class MenuPlay : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        display_ = hrtest::XvfbDisplay::ensure(error);
        if (!display_) GTEST_SKIP() << "no X display: " << error;
        if (run_tool("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
        char pattern[] = "/tmp/hazardrun-menu-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        data_ = dir_ / "data";  // does not exist yet
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        x_ = std::make_unique<XClient>(display_->name());
        if (!x_->ok()) GTEST_SKIP() << "cannot open X display " << display_->name();
    }
    void TearDown() override {
        game_.reset();
        x_.reset();
        if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
    }

    void start_game(const std::vector<std::string>& extra = {}) {
        log_ = dir_ / "game.log";
        // The consent panel was answered on an earlier start, unless the test is about a first start.
        if (consent_answered_ && !fs::exists(data_)) {
            ASSERT_EQ(run_tool(shell_quote(HR_HAZARDRUN_BIN) + " --quiet --data-dir " + shell_quote(data_.string()) +
                               " prefs set Privacy int 1 >/dev/null 2>&1"),
                      0);
        }
        std::vector<std::string> args{HR_HAZARDRUN_BIN, "--data-dir", data_.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        // Banners never fill here: screens make room for a banner when one shows, which would move
        // the click spots below by the banner's height whenever its load happened to finish first.
        fs::path content = HR_CONTENT_DIR;
        for (size_t i = 0; i + 1 < extra.size(); ++i)
            if (extra[i] == "--content") content = extra[i + 1];
        nlohmann::json inventory = nlohmann::json::parse(read_text(content / "config/ad_networks.json"));
        for (auto& [unit, entry] : inventory["A"]["units"].items())
            if (unit.find("banner") != std::string::npos) entry["fill"] = false;
        const fs::path inventory_file = dir_ / "ad_networks.json";
        std::ofstream(inventory_file) << inventory.dump(1);
        args.insert(args.end(), {"--ad-inventory", inventory_file.string()});
        game_ = std::make_unique<Child>(args, log_);
        ASSERT_TRUE(game_->started());
        const auto deadline = Clock::now() + 90s;
        while (window_ == 0 && game_->running() && Clock::now() < deadline) {
            std::istringstream in(run_capture("xdotool search --name 'Hazard Run'", dir_ / "window.txt"));
            unsigned long id = 0;
            if (in >> id) window_ = static_cast<Window>(id);
            if (window_ == 0) std::this_thread::sleep_for(200ms);
        }
        ASSERT_NE(window_, 0u) << "no game window appeared (" << game_->describe_exit() << ")\n" << read_text(log_);
        ASSERT_TRUE(x_->size_of(window_, map_.width, map_.height));
        run_tool("xdotool windowfocus --sync " + std::to_string(window_) + " >/dev/null 2>&1");
    }

    Frame capture() { return x_->capture(window_); }

    // Polls the window until `seen` holds for a frame; the last frame is kept for failure messages.
    bool wait_for(const std::function<bool(const Frame&)>& seen, std::chrono::seconds limit) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            if (!game_->running()) return false;
            last_ = capture();
            if (!last_.empty() && seen(last_)) return true;
            // Panels carry interstitials (stand-in ads that fill): a player closes them, so does the test.
            if (!last_.empty() && full_screen_ad(last_)) close_ad(last_);
            std::this_thread::sleep_for(250ms);
        }
        return false;
    }

    // A full-screen stand-in ad: a dark card with a strip of its bright accent across the whole width.
    static bool full_screen_ad(const Frame& f) {
        const int y = static_cast<int>(f.height * 0.63);
        const Rgb card = f.at(f.width / 2, f.height / 2);
        const Rgb left = f.at(f.width / 50, y), middle = f.at(f.width / 2, y), right = f.at(f.width - f.width / 50, y);
        return alike(left, middle) && alike(middle, right) && brightness(middle) > brightness(card) + 200 &&
               card.r < 60 && card.g < 70 && card.b < 90;
    }
    // Its close control sits 33 dp in from the top-right corner (the shorter side is 360 dp).
    void close_ad(const Frame& f) {
        const double dp = std::min(f.width, f.height) / 360.0;
        click_at_px(static_cast<int>(f.width - 33 * dp), static_cast<int>(33 * dp));
    }

    // Every probe point around a spot (offsets from its centre) in the colour family.
    bool plate(const Frame& f, Spot s, std::initializer_list<Spot> offsets, bool (*family)(Rgb)) const {
        for (Spot o : offsets) {
            const auto [x, y] = map_.from_centre(s.x + o.x, s.y + o.y);
            if (!family(f.at(x, y))) return false;
        }
        return true;
    }
    bool main_screen(const Frame& f) const {
        return plate(f, k_play, {{-140, 25}, {-140, -25}, {140, 25}, {140, -25}}, is_orange) &&
               plate(f, k_cars, {{-140, 0}, {140, 0}}, is_orange);
    }
    // The start scene's loading panel: its title's orange letters across the middle, no menu buttons.
    bool start_screen(const Frame& f) const {
        int orange = 0;
        const auto [left, top] = map_.from_centre(-450, 60 + 40);
        const auto [right, bottom] = map_.from_centre(450, 60 - 40);
        for (int y = top; y <= bottom; y += 2)
            for (int x = left; x <= right; x += 2) orange += is_orange(f.at(x, y));
        return orange >= 100 && !main_screen(f);
    }
    // The focus frame: a yellow outline just outside both side edges of a `width`-wide element.
    bool focus_on(const Frame& f, Spot s, double width) const {
        const auto edge_has_yellow = [&](double dx_from, double dx_to) {
            const auto [x0, y] = map_.from_centre(s.x + dx_from, s.y);
            const auto [x1, y_unused] = map_.from_centre(s.x + dx_to, s.y);
            (void)y_unused;
            for (int x = x0; x <= x1; ++x)
                if (is_focus_yellow(f.at(x, y))) return true;
            return false;
        };
        const double half = width / 2.0;
        return edge_has_yellow(-half - 8, -half + 1) && edge_has_yellow(half - 1, half + 8);
    }
    bool mode_screen(const Frame& f) const {
        return plate(f, k_training, {{-120, 80}, {-120, -80}, {120, 80}, {120, -80}}, is_blue) &&
               !main_screen(f) && !level_screen(f);
    }
    bool level_screen(const Frame& f) const {
        return plate(f, k_level01, {{-55, 30}, {-55, -30}, {55, 30}}, is_blue);
    }
    bool consent_panel(const Frame& f) const {
        const std::initializer_list<Spot> ends = {{125, 0}, {-125, 28}, {125, -28}};
        return plate(f, k_consent_accept, ends, is_green) && !full_screen_ad(f);
    }
    bool respawn_panel(const Frame& f) const {
        const std::initializer_list<Spot> ends = {{120, 0}, {-100, 26}, {100, -26}};
        return plate(f, k_respawn_video, ends, is_purple) && plate(f, k_respawn_coins, ends, is_blue);
    }
    bool fail_panel(const Frame& f) const {
        const std::initializer_list<Spot> ends = {{100, 0}, {-90, 26}, {90, -26}};
        return plate(f, k_fail_replay, ends, is_blue) && plate(f, k_fail_home, ends, is_blue) && !respawn_panel(f);
    }
    bool pause_panel(const Frame& f) const {
        // Clear of each button's icon (left) and label (middle).
        const std::initializer_list<Spot> ends = {{125, 0}, {-100, 26}, {100, -26}};
        return plate(f, k_pause_resume, ends, is_blue) && plate(f, k_pause_settings, ends, is_blue) &&
               plate(f, k_pause_replay, ends, is_orange) && plate(f, k_pause_home, ends, is_orange);
    }
    // The level's picture with its HUD and no ad over it (an ad's close control is white in the
    // same corner as the pause sign).
    bool in_level(const Frame& f) const {
        return hud_pause_sign(f) && !full_screen_ad(f) && f.distinct_colours(64) >= 32;
    }
    // The HUD's pause button, a white sign in the top-right corner (64x64 at -50,-42).
    bool hud_pause_sign(const Frame& f) const {
        int white = 0;
        const auto [cx, cy] = map_.from_top_right(-50, -42);
        const int half = static_cast<int>(28 * map_.scale());
        for (int y = cy - half; y <= cy + half; ++y)
            for (int x = cx - half; x <= cx + half; ++x) white += is_white(f.at(x, y));
        return white >= 40;
    }

    void move_to(Spot s) {
        const auto [x, y] = map_.from_centre(s.x, s.y);
        move_to_px(x, y);
    }
    void move_to_px(int x, int y) {
        run_tool("xdotool mousemove --window " + std::to_string(window_) + " " + std::to_string(x) + " " +
                 std::to_string(y) + " >/dev/null 2>&1");
        std::this_thread::sleep_for(300ms);
    }
    // Press and release a frame or more apart, as a hand does.
    void click_at_px(int x, int y) {
        move_to_px(x, y);
        run_tool("xdotool mousedown 1 >/dev/null 2>&1");
        std::this_thread::sleep_for(200ms);
        run_tool("xdotool mouseup 1 >/dev/null 2>&1");
        std::this_thread::sleep_for(300ms);
    }
    void click(Spot s) {
        const auto [x, y] = map_.from_centre(s.x, s.y);
        click_at_px(x, y);
    }
    void key(const std::string& name) {
        run_tool("xdotool keydown " + name + " >/dev/null 2>&1");
        std::this_thread::sleep_for(150ms);
        run_tool("xdotool keyup " + name + " >/dev/null 2>&1");
        std::this_thread::sleep_for(350ms);
    }
    void hold(const std::string& names, bool down) {
        run_tool(std::string("xdotool ") + (down ? "keydown " : "keyup ") + names + " >/dev/null 2>&1");
    }

    std::string failure_context(const std::string& name) {
        if (!last_.empty()) save_ppm(last_, dir_ / (name + ".ppm"));
        return "last frame: " + (dir_ / (name + ".ppm")).string() + " (" + game_->describe_exit() + ")\n" +
               read_text(log_);
    }

    // Waits for the start scene to give way to the main menu; true if the start scene was seen first.
    void wait_for_menu(bool& saw_start) {
        wait_for([&](const Frame& f) {
            saw_start = saw_start || start_screen(f);
            return saw_start || main_screen(f);
        }, 120s);
        ASSERT_TRUE(wait_for([&](const Frame& f) { return main_screen(f); }, 120s))
            << "the main menu did not show\n" << failure_context("menu");
    }

    // From the main screen through Play, Training and level 1's button to the level's HUD.
    void into_level_one() {
        click(k_play);
        ASSERT_TRUE(wait_for([&](const Frame& f) { return mode_screen(f); }, 30s))
            << "Play did not open the mode screen\n" << failure_context("mode");
        click(k_training);
        ASSERT_TRUE(wait_for([&](const Frame& f) { return level_screen(f); }, 30s))
            << "Training did not open the level screen\n" << failure_context("levels");
        click(k_level01);

        // Through the loading scene into the level; the HUD shows once the intro hands over.
        ASSERT_TRUE(wait_for([&](const Frame& f) { return !level_screen(f); }, 30s))
            << "level 1's button did not leave the level screen\n" << failure_context("level-click");
        ASSERT_TRUE(wait_for([&](const Frame& f) { return in_level(f); }, 180s))
            << "the level's HUD did not show\n" << failure_context("hud");
        // The loading screen's interstitial may still be on its way as the level shows: a moment
        // later the level must still be there (wait_for closes an ad that came meanwhile).
        std::this_thread::sleep_for(1500ms);
        ASSERT_TRUE(wait_for([&](const Frame& f) { return in_level(f); }, 30s))
            << "the level's HUD did not stay\n" << failure_context("hud");
    }

    std::string stored(const std::string& key_name) {
        int status = 0;
        std::string out = run_capture(shell_quote(HR_HAZARDRUN_BIN) + " --data-dir " + shell_quote(data_.string()) +
                                          " prefs get " + key_name,
                                      dir_ / "prefs.txt", &status);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return status == 0 ? out : "(missing)";
    }

    std::unique_ptr<hrtest::XvfbDisplay> display_;
    std::unique_ptr<XClient> x_;
    std::unique_ptr<Child> game_;
    fs::path dir_, data_, log_;
    Window window_ = 0;
    CanvasMap map_;
    Frame last_;
    bool consent_answered_ = true;
};

TEST_F(MenuPlay, MouseIntoTheFirstLevelDrivePauseAndCloseTheWindow) {
    ASSERT_NO_FATAL_FAILURE(start_game());
    bool saw_start = false;
    ASSERT_NO_FATAL_FAILURE(wait_for_menu(saw_start));
    EXPECT_TRUE(saw_start) << "the start scene's loading panel was never seen before the menu";

    ASSERT_NO_FATAL_FAILURE(into_level_one());

    // Drive: throttle and steering held; the picture moves while the car does.
    move_to_px(map_.width / 2, map_.height - 5);  // pointer off the HUD's buttons
    hold("w Up", true);
    double driving_change = 0.0;
    const auto deadline = Clock::now() + 60s;
    while (driving_change < 0.02 && Clock::now() < deadline && game_->running()) {
        const Frame a = capture();
        std::this_thread::sleep_for(1000ms);
        hold("Left", true);
        std::this_thread::sleep_for(300ms);
        hold("Left", false);
        last_ = capture();
        driving_change = std::max(driving_change, a.changed_share(last_));
    }
    hold("w Up", false);
    ASSERT_TRUE(game_->running()) << "the game died while driving\n" << failure_context("drive");
    EXPECT_GE(driving_change, 0.02) << "the picture hardly changed while driving\n" << failure_context("drive");

    // The HUD's pause button, as a player taps it.
    const auto [pause_x, pause_y] = map_.from_top_right(-50, -42);
    click_at_px(pause_x, pause_y);
    ASSERT_TRUE(wait_for([&](const Frame& f) { return pause_panel(f); }, 20s))
        << "the HUD's pause button did not open the pause panel\n" << failure_context("pause");

    // Paused, the world stands (time scale 0.0001): two frames seconds apart match almost entirely.
    move_to_px(map_.width / 2, map_.height - 5);
    std::this_thread::sleep_for(1000ms);
    const Frame p1 = capture();
    std::this_thread::sleep_for(2500ms);
    last_ = capture();
    const double paused_change = p1.changed_share(last_);
    EXPECT_LT(paused_change, 0.005) << "the picture kept moving in pause (driving " << driving_change << ")\n"
                                    << failure_context("paused");
    EXPECT_LT(paused_change * 4.0, driving_change);
    std::cout << "share of the picture changed: driving " << driving_change << ", paused " << paused_change << "\n";

    // Esc is the pause panel's back action: it resumes. Then the window closes as a window
    // manager's close button would close it.
    key("Escape");
    EXPECT_TRUE(wait_for([&](const Frame& f) { return !pause_panel(f) && in_level(f); }, 20s))
        << "Esc in pause did not resume play\n" << failure_context("resume");
    ASSERT_TRUE(x_->request_close(window_));
    ASSERT_TRUE(game_->wait(120s)) << "the game did not quit on the window's close request\n" << read_text(log_);
    EXPECT_TRUE(game_->exited_cleanly()) << game_->describe_exit() << "\n" << read_text(log_);

    EXPECT_EQ(stored("CurrentLevel"), "int 0") << "level 1 is level index 0";
}

// Esc during play should pause as the HUD's pause button does. The gameplay scene gives the back key
// nothing to do yet (no back action shows while the HUD does), so this stays off until it does.
TEST_F(MenuPlay, EscapePausesPlay) {
    ASSERT_NO_FATAL_FAILURE(start_game({"--scene", "GamePlay"}));
    ASSERT_TRUE(wait_for([&](const Frame& f) { return in_level(f); }, 180s))
        << "the level's HUD did not show\n" << failure_context("hud");
    move_to_px(map_.width / 2, map_.height - 5);
    key("Escape");
    EXPECT_TRUE(wait_for([&](const Frame& f) { return pause_panel(f); }, 20s))
        << "Esc did not open the pause panel during play\n" << failure_context("escape");
    ASSERT_TRUE(x_->request_close(window_));
    ASSERT_TRUE(game_->wait(120s)) << read_text(log_);
    EXPECT_TRUE(game_->exited_cleanly()) << game_->describe_exit() << "\n" << read_text(log_);
}

TEST_F(MenuPlay, ArrowKeysAndEnterReachPlayThenQuit) {
    ASSERT_NO_FATAL_FAILURE(start_game());
    bool saw_start = false;
    ASSERT_NO_FATAL_FAILURE(wait_for_menu(saw_start));
    move_to_px(5, map_.height - 5);  // the pointer rests on the background, away from every button

    // The menu shows the focus from its first frame, on the top-most button (Play); arrows move it.
    const auto focus_after = [&](const char* k, Spot s, double width) {
        key(k);
        return wait_for([&](const Frame& f) { return focus_on(f, s, width); }, 15s);
    };
    ASSERT_TRUE(wait_for([&](const Frame& f) { return focus_on(f, k_play, 340); }, 15s))
        << "the menu did not show the focus on Play before any key\n" << failure_context("focus-play");
    EXPECT_TRUE(focus_after("Down", k_cars, 340)) << failure_context("focus-cars");
    EXPECT_FALSE(focus_on(last_, k_play, 340)) << "two buttons show the focus\n" << failure_context("focus-two");
    EXPECT_TRUE(focus_after("Down", k_settings, 340)) << failure_context("focus-settings");
    EXPECT_TRUE(focus_after("Up", k_cars, 340)) << failure_context("focus-cars-again");
    ASSERT_TRUE(focus_after("Up", k_play, 340)) << "Up did not bring the focus back to Play\n"
                                                << failure_context("focus-play-again");
    EXPECT_TRUE(main_screen(last_)) << "arrow keys alone changed the screen";
    key("Return");
    ASSERT_TRUE(wait_for([&](const Frame& f) { return mode_screen(f); }, 30s))
        << "arrows and Enter did not reach Play\n" << failure_context("keys-play");

    // Esc is the back key: the mode screen goes back to the main screen.
    key("Escape");
    ASSERT_TRUE(wait_for([&](const Frame& f) { return main_screen(f); }, 30s))
        << "Esc did not go back from the mode screen\n" << failure_context("keys-back");

    // Down from the top: Play, Cars, Settings, then Rate Us in the bottom row; Right reaches Quit.
    for (const char* k : {"Down", "Down", "Down", "Down"}) key(k);
    ASSERT_TRUE(focus_after("Right", k_quit, 210)) << "the focus did not reach Quit\n" << failure_context("focus-quit");
    ASSERT_TRUE(main_screen(last_)) << "arrow keys alone changed the screen\n" << failure_context("keys-quit");
    key("Return");
    ASSERT_TRUE(game_->wait(120s)) << "Enter on Quit did not end the game\n" << failure_context("keys-quit");
    EXPECT_TRUE(game_->exited_cleanly()) << game_->describe_exit() << "\n" << read_text(log_);
    const std::string output = read_text(log_);
    EXPECT_NE(output.find("quit requested"), std::string::npos) << output;
    EXPECT_EQ(output.find("device: opening"), std::string::npos) << "a store page was opened on the way\n" << output;
}

// A first start as a player meets it: the consent panel comes first, the splash and the menu after
// Accept. In this test's level 1 the car driven straight on runs into burning barrels past the
// checkpoint: the respawn panel's video button plays a rewarded video, whose reward brings the car
// back at the checkpoint; the barrels destroy it again, with no checkpoint since the level fails,
// and the fail panel's interstitial goes at a click on its close control.
TEST_F(MenuPlay, FirstStartConsentThenRespawnByVideoAndAFailedLevelsInterstitial) {
    const fs::path content = dir_ / "content";
    ASSERT_NO_FATAL_FAILURE(write_test_content(content));
    consent_answered_ = false;
    ASSERT_NO_FATAL_FAILURE(start_game({"--content", content.string()}));
    ASSERT_TRUE(wait_for([&](const Frame& f) { return consent_panel(f); }, 120s))
        << "a first start did not ask for consent\n" << failure_context("consent");
    click(k_consent_accept);
    bool saw_start = false;
    ASSERT_NO_FATAL_FAILURE(wait_for_menu(saw_start));
    ASSERT_NO_FATAL_FAILURE(into_level_one());

    const auto drive_into_the_barrels = [&](const std::function<bool(const Frame&)>& until) {
        move_to_px(map_.width / 2, map_.height - 5);
        hold("w Up", true);
        const bool seen = wait_for(until, 120s);
        hold("w Up", false);
        return seen;
    };
    ASSERT_TRUE(drive_into_the_barrels([&](const Frame& f) { return respawn_panel(f); }))
        << "the car was not destroyed past the checkpoint\n" << failure_context("respawn-panel");
    click(k_respawn_video);
    ASSERT_TRUE(wait_for([&](const Frame& f) { return full_screen_ad(f); }, 15s))
        << "the respawn panel's video button showed no video\n" << failure_context("respawn-video");
    // The test closes the video once its close control shows, at the end: the reward reloads the level.
    ASSERT_TRUE(wait_for([&](const Frame& f) { return in_level(f) && !respawn_panel(f); }, 90s))
        << "the video's reward did not bring the car back\n" << failure_context("respawned");

    ASSERT_TRUE(drive_into_the_barrels([&](const Frame& f) { return full_screen_ad(f); }))
        << "no interstitial showed when the level failed\n" << failure_context("fail-ad");
    ASSERT_TRUE(wait_for([&](const Frame& f) { return fail_panel(f) && !full_screen_ad(f); }, 60s))
        << "the interstitial did not close at a click, or the fail panel did not show\n" << failure_context("fail-panel");

    ASSERT_TRUE(x_->request_close(window_));
    ASSERT_TRUE(game_->wait(120s)) << read_text(log_);
    EXPECT_TRUE(game_->exited_cleanly()) << game_->describe_exit() << "\n" << read_text(log_);
    const std::string output = read_text(log_);
    EXPECT_EQ(stored("Privacy"), "int 1");
    for (const char* line : {"(rewarded video) ended (finished)", "VideoIsStarted"})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    // The last ad was the fail panel's, ended by the click on its close control (after a video that
    // played to its end, the network hears "finished").
    const size_t last_ad = output.rfind("stand-in ad:");
    ASSERT_NE(last_ad, std::string::npos);
    const std::string last = output.substr(last_ad, output.find('\n', last_ad) - last_ad);
    EXPECT_TRUE(last.find("ended (closed)") != std::string::npos || last.find("ended (finished)") != std::string::npos)
        << last;
    EXPECT_EQ(last.find("rewarded"), std::string::npos) << last;
}

// Six failures in a row, as a player having a bad run meets them: level 2 of this test's content
// has a pond across the road just past the start, the fail panel's REPLAY starts the next try, and
// the networks' frequency cap (here 45 s between full-screen ads) decides how many of the six fail
// panels bring an interstitial: the first one, then at most one more per 45 s.
TEST_F(MenuPlay, SixFailuresInARowBringNoMoreInterstitialsThanTheCapAllows) {
    constexpr double k_interval_s = 45.0;
    const fs::path content = dir_ / "content";
    fs::copy(HR_CONTENT_DIR, content, fs::copy_options::recursive);
    {
        const fs::path level = content / "prefabs/levels/level01.json";
        nlohmann::json doc = nlohmann::json::parse(read_text(level));
        doc["children"].push_back(
            {{"name", "TestPond"}, {"tag", "water"}, {"position", {0.0, 0.0, 16.0}},
             {"components",
              {{{"type", "BoxCollider"}, {"size", {40.0, 3.0, 6.0}}, {"center", {0.0, 1.5, 0.0}}, {"is_trigger", true}},
               {{"type", "MeshFilter"}, {"shape", "box"}, {"size", {40.0, 0.04, 6.0}}, {"colour", {0.3, 0.6, 0.95, 1.0}}},
               {{"type", "MeshRenderer"}, {"material", "water"}}}}});
        std::ofstream(level) << doc.dump(1);
        const fs::path inventory_file = content / "config/ad_networks.json";
        nlohmann::json inventory = nlohmann::json::parse(read_text(inventory_file));
        for (const char* network : {"A", "U"}) {
            for (auto& [name, unit] : inventory[network]["units"].items()) unit.erase("probability");
            inventory[network]["frequency_cap"] = {{"min_interval_s", k_interval_s}, {"first_session_grace_s", 0}};
        }
        std::ofstream(inventory_file) << inventory.dump(1);
    }
    for (const char* set : {"Privacy int 1", "UnlockLevel int 1"})
        ASSERT_EQ(run_tool(shell_quote(HR_HAZARDRUN_BIN) + " --quiet --data-dir " + shell_quote(data_.string()) +
                           " prefs set " + set + " >/dev/null 2>&1"),
                  0);
    ASSERT_NO_FATAL_FAILURE(start_game({"--content", content.string()}));
    bool saw_start = false;
    ASSERT_NO_FATAL_FAILURE(wait_for_menu(saw_start));
    click(k_play);
    ASSERT_TRUE(wait_for([&](const Frame& f) { return mode_screen(f); }, 30s)) << failure_context("mode");
    click(k_training);
    ASSERT_TRUE(wait_for([&](const Frame& f) { return level_screen(f); }, 30s)) << failure_context("levels");
    click(k_level02);

    std::optional<Clock::time_point> first_failure;
    for (int attempt = 1; attempt <= 6; ++attempt) {
        SCOPED_TRACE("failure " + std::to_string(attempt));
        ASSERT_TRUE(wait_for([&](const Frame& f) { return in_level(f); }, 120s)) << failure_context("level");
        move_to_px(map_.width / 2, map_.height - 5);
        hold("w Up", true);
        const bool failed = wait_for([&](const Frame& f) { return fail_panel(f) && !full_screen_ad(f); }, 90s);
        hold("w Up", false);
        ASSERT_TRUE(failed) << "the pond did not fail the level\n" << failure_context("fail-panel");
        if (!first_failure) first_failure = Clock::now();
        if (attempt < 6) click(k_fail_replay);
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - *first_failure).count();

    ASSERT_TRUE(x_->request_close(window_));
    ASSERT_TRUE(game_->wait(120s)) << read_text(log_);
    const std::string output = read_text(log_);
    int shown = 0;
    for (size_t at = output.find("unit \"kestrel/inter-fail\""); at != std::string::npos;
         at = output.find("unit \"kestrel/inter-fail\"", at + 1)) {
        const size_t end = output.find('\n', at);
        shown += output.compare(end - 5, 5, "shows") == 0;
    }
    const int allowed = 1 + static_cast<int>(elapsed / k_interval_s);
    std::cout << "six failures in " << elapsed << " s brought " << shown << " interstitials (the cap allows "
              << allowed << ")\n";
    EXPECT_GE(shown, 1) << "the first failure's panel showed no interstitial\n" << output;
    EXPECT_LE(shown, allowed) << output;
    EXPECT_LT(shown, 6);
}

}  // namespace
