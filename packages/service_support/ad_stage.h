// Where the stand-in networks' ads appear: full-screen ads (an interstitial with a close control,
// a video with its count-down and skip control, a rewarded video that says when the reward is
// earned) and banners at their seven anchors, drawn over the game with ImGui. While a full-screen
// ad shows, the stage holds the game, as a phone app is held behind an ad: the app loop runs no
// game frame, mutes the sound and gives the stage all input until the ad ends.
//
// Its state is guarded, so a network's worker may flip a banner's visibility; frame(), draw() and
// handle_input() belong to the main thread (the app loop), and the callbacks they run (an ad's
// end, its reward, a click) run there, inside those calls. The networks raise their own events
// from their worker threads after that.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "packages/service_support/ad_inventory.h"

struct ImDrawList;
struct ImFont;

namespace pkg::service_support {

enum class AdKind { interstitial, video, rewarded };
// How a full-screen ad ended: closed by its close control, skipped before the end, played to the
// end, or it could not play.
enum class AdEnd { closed, skipped, finished, failed };
const char* to_string(AdEnd end);

// Banner anchors, numbered as network A numbers them.
enum class BannerAnchor { top_center = 0, bottom_center = 1, top_left = 2, top_right = 3, bottom_left = 4,
                          bottom_right = 5, center = 6 };

struct Presentation {
    std::string network;  // "A" or "U"
    std::string unit;
    AdKind kind = AdKind::interstitial;
    Creative creative;
    std::function<void()> on_reward;     // once, when a rewarded video has played to its end
    std::function<void(AdEnd)> on_end;  // once, when the ad is gone
    std::function<void()> on_click;     // the call-to-action was pressed (the player would leave the app)
};

// Input while the game is held, or a tap that may land on a banner; positions in window points.
struct AdInput {
    bool pointer_pressed = false;
    glm::vec2 pointer{0.0f};
    bool confirm = false;  // Enter, Space, the pad's A: the control that shows (skip, close)
    bool back = false;     // Esc, Android back, the pad's B: close when closing is allowed
};

class AdStage {
public:
    // `auto_end`: headless runs, where an ad plays for its length in frames and then ends by itself
    // (finished, or closed for a still interstitial) unless a test ends it first.
    explicit AdStage(bool auto_end);

    // ---- full-screen ads ----
    // False when another full-screen ad shows (the network then reports a failure to show).
    bool present(Presentation p);
    bool holds_game() const;
    // What shows: network, unit and kind, with the seconds played; empty when nothing does.
    struct Showing {
        std::string network, unit;
        AdKind kind;
        double elapsed_s, length_s;
        bool reward_earned;
    };
    std::optional<Showing> showing() const;
    // A test or scenario ends the ad now. False when none shows.
    bool end_current(AdEnd how);

    // ---- banners, in density-independent units ----
    int add_banner(std::string network, std::string unit, glm::vec2 size_dp, BannerAnchor anchor, Creative creative,
                   std::function<void()> on_click);
    // What a banner shows once its load filled, and what a click on it does.
    void set_banner_creative(int id, Creative creative, std::function<void()> on_click);
    void set_banner_visible(int id, bool visible);
    void set_banner_anchor(int id, BannerAnchor anchor);
    void remove_banner(int id);
    bool banner_visible(int id) const;
    int visible_banner_count() const;
    // Where a banner is drawn, in window points (for tests and clicks).
    struct Rect {
        glm::vec2 min, max;
    };
    std::optional<Rect> banner_rect(int id) const;
    // How far the visible banners at the top and bottom edges reach into the screen, in points:
    // the UI lays itself out between them. A centred banner reserves nothing.
    struct Edges {
        float top = 0.0f, bottom = 0.0f;
    };
    Edges banner_edges() const;

    // ---- screen ----
    // Window size in points; dp → points as on a phone of that size (shorter side 360 dp).
    void set_screen_size(glm::vec2 points);
    glm::vec2 screen_points() const;
    float points_per_dp() const;
    glm::vec2 screen_dp() const;

    // ---- the app loop ----
    // Advances the ad that shows by wall time (unscaled; a held game has no game time).
    void frame(double unscaled_dt);
    // Draws banners and the full-screen ad over everything else.
    void draw(ImDrawList* list, ImFont* font) const;
    // True when the stage took the input: always while the game is held; a tap on a banner.
    bool handle_input(const AdInput& input);

private:
    struct Banner {
        std::string network, unit;
        glm::vec2 size_dp;
        BannerAnchor anchor;
        Creative creative;
        std::function<void()> on_click;
        bool visible = false;
    };
    struct Current {
        Presentation p;
        double elapsed = 0.0;
        bool rewarded = false;
    };
    Rect banner_rect_locked(const Banner& b) const;
    Rect close_rect_locked() const;
    Rect skip_rect_locked() const;
    Rect cta_rect_locked() const;
    bool can_close_locked() const;
    bool can_skip_locked() const;
    // Takes the current ad off the stage; its callbacks run after the lock is released.
    void finish(AdEnd how, std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    bool auto_end_;
    glm::vec2 screen_{1280.0f, 720.0f};
    std::optional<Current> current_;
    std::map<int, Banner> banners_;
    int next_banner_ = 1;
};

}  // namespace pkg::service_support
