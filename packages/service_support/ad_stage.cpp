// The ad overlay: timing of the ad that shows, its controls, banner placement, and the drawing.
#include "packages/service_support/ad_stage.h"

#include <cfloat>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <imgui.h>
#include <spdlog/spdlog.h>

namespace pkg::service_support {

namespace {

// The short side of any screen counts as 360 dp, so sizes scale with it. On 720 x 1280 points one
// dp is 2 points; the examples below use that screen.
constexpr float k_phone_short_side_dp = 360.0f;
constexpr float k_control_dp = 44.0f;  // close and skip controls: a thumb-sized target

// Edges count as inside.
bool inside(const AdStage::Rect& r, glm::vec2 p) {
    return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

const char* kind_name(AdKind kind) {
    switch (kind) {
    case AdKind::interstitial: return "interstitial";
    case AdKind::video: return "video";
    case AdKind::rewarded: return "rewarded video";
    }
    return "?";
}

}  // namespace

const char* to_string(AdEnd end) {
    switch (end) {
    case AdEnd::closed: return "closed";
    case AdEnd::skipped: return "skipped";
    case AdEnd::finished: return "finished";
    case AdEnd::failed: return "failed";
    }
    return "?";
}

AdStage::AdStage(bool auto_end) : auto_end_(auto_end) {}

// One ad at a time: while one shows, this returns false and drops `p` without calling its
// callbacks, so the caller must handle the refusal itself.
bool AdStage::present(Presentation p) {
    std::lock_guard lock(mutex_);
    if (current_) return false;
    spdlog::info("stand-in ad: network {} unit \"{}\" ({}) shows", p.network, p.unit, kind_name(p.kind));
    current_ = Current{std::move(p)};
    return true;
}

bool AdStage::holds_game() const {
    std::lock_guard lock(mutex_);
    return current_.has_value();
}

// Returns a copy, so the caller can read it without the lock while the ad goes on or ends.
std::optional<AdStage::Showing> AdStage::showing() const {
    std::lock_guard lock(mutex_);
    if (!current_) return std::nullopt;
    return Showing{current_->p.network, current_->p.unit, current_->p.kind, current_->elapsed,
                   current_->p.creative.length_s, current_->rewarded};
}

bool AdStage::end_current(AdEnd how) {
    std::unique_lock lock(mutex_);
    if (!current_) return false;
    finish(how, lock);
    return true;
}

// Needs the lock held and an ad in current_. The ad is moved out and current_ cleared before the
// callbacks run, so on_end can present the next ad at once. The lock is held again on return, but
// by then current_ may hold a new ad.
void AdStage::finish(AdEnd how, std::unique_lock<std::mutex>& lock) {
    Current c = std::move(*current_);
    current_.reset();
    spdlog::info("stand-in ad: network {} unit \"{}\" ({}) ended ({})", c.p.network, c.p.unit, kind_name(c.p.kind),
                 to_string(how));
    // A rewarded video ended as finished earns its reward even if a test cut it short.
    const bool reward_now = c.p.kind == AdKind::rewarded && how == AdEnd::finished && !c.rewarded;
    // The callbacks run unlocked because std::mutex is not recursive: one that called back into
    // the stage would deadlock. The reward comes before the end, so on_end can rely on it having
    // been given.
    lock.unlock();
    if (reward_now && c.p.on_reward) c.p.on_reward();
    if (c.p.on_end) c.p.on_end(how);
    lock.lock();
}

bool AdStage::can_close_locked() const {
    if (!current_) return false;
    const Creative& cr = current_->p.creative;
    if (current_->p.kind == AdKind::interstitial) {
        // An interstitial may be closed at skip_after_s, but never later than its length. With a
        // length of 5, a skip time of 3 gives 3, a skip time of 8 gives 5, and -1 gives 5.
        const double after = cr.skip_after_s >= 0.0 ? std::min(cr.skip_after_s, cr.length_s) : cr.length_s;
        return current_->elapsed >= after;
    }
    // Videos can be closed only once their length has passed; before that, leaving early goes
    // through can_skip_locked().
    return current_->elapsed >= cr.length_s;
}

// Open from skip_after_s up to, but not including, the length: with 5 and 15, skipping works from
// 5 s until just before 15 s, where closing takes over. Interstitials have no skip.
bool AdStage::can_skip_locked() const {
    if (!current_ || current_->p.kind == AdKind::interstitial) return false;
    const Creative& cr = current_->p.creative;
    return cr.skip_after_s >= 0.0 && current_->elapsed >= cr.skip_after_s && current_->elapsed < cr.length_s;
}

void AdStage::frame(double unscaled_dt) {
    std::unique_lock lock(mutex_);
    if (!current_) return;
    // A negative step is ignored, so elapsed time never runs backwards.
    current_->elapsed += std::max(0.0, unscaled_dt);
    // Frames of 1/60 s add up to a little less than the length; a microsecond's slack ends the ad
    // on the frame a player would expect.
    const bool played = current_->elapsed + 1e-6 >= current_->p.creative.length_s;
    if (played && current_->p.kind == AdKind::rewarded && !current_->rewarded) {
        // Set before the lock is released, so a call to finish() during the callback does not pay
        // the reward a second time.
        current_->rewarded = true;
        // Copied because the ad, and its own on_reward with it, may be gone once the lock is
        // released.
        auto reward = current_->p.on_reward;
        lock.unlock();
        if (reward) reward();
        lock.lock();
        // The callback may have ended the ad, and finish() requires one.
        if (!current_) return;
    }
    // Without auto_end_, a played ad stays up until input or end_current() ends it.
    if (played && auto_end_) finish(current_->p.kind == AdKind::interstitial ? AdEnd::closed : AdEnd::finished, lock);
}

// Returns true when the input was consumed. With no ad up, only a press on a visible banner is;
// while an ad shows, all input is, even when it does nothing.
bool AdStage::handle_input(const AdInput& input) {
    std::unique_lock lock(mutex_);
    if (!current_) {
        if (!input.pointer_pressed) return false;
        // Banners are tried in order of id, so where two overlap the one added first gets the
        // press.
        for (auto& [id, b] : banners_) {
            if (!b.visible || !inside(banner_rect_locked(b), input.pointer)) continue;
            // Copied before unlocking, since the callback may remove its own banner. The function
            // returns straight afterwards because the map may have changed under the loop.
            auto click = b.on_click;
            lock.unlock();
            if (click) click();
            return true;
        }
        return false;
    }
    // The same slack as in frame(), so both agree on when an ad has played to its end.
    const bool played = current_->elapsed + 1e-6 >= current_->p.creative.length_s;
    const AdEnd close_as = current_->p.kind == AdKind::interstitial ? AdEnd::closed
                           : played                                  ? AdEnd::finished
                                                                     : AdEnd::closed;
    // Tested before the close and skip controls and active for the whole ad. A click leaves the ad
    // up.
    if (input.pointer_pressed && inside(cta_rect_locked(), input.pointer)) {
        auto click = current_->p.on_click;
        lock.unlock();
        if (click) click();
        return true;
    }
    // Closing is tested before skipping. `back` only ever closes, while `confirm` closes or skips,
    // whichever is open at the time.
    if (can_close_locked()) {
        if (input.back || input.confirm || (input.pointer_pressed && inside(close_rect_locked(), input.pointer)))
            finish(close_as, lock);
    } else if (can_skip_locked()) {
        if (input.confirm || (input.pointer_pressed && inside(skip_rect_locked(), input.pointer)))
            finish(AdEnd::skipped, lock);
    }
    return true;  // the game is held: nothing reaches it
}

// ---- banners ----

int AdStage::add_banner(std::string network, std::string unit, glm::vec2 size_dp, BannerAnchor anchor,
                        Creative creative, std::function<void()> on_click) {
    std::lock_guard lock(mutex_);
    // Ids count upwards and are not reused after a removal, so a stale id finds nothing instead of
    // another banner.
    const int id = next_banner_++;
    banners_[id] = Banner{std::move(network), std::move(unit), size_dp, anchor, std::move(creative), std::move(on_click)};
    return id;
}

// Picture and click handler change under one lock, so a press cannot pair the new picture with the
// old handler. An unknown id is ignored, as in the setters below.
void AdStage::set_banner_creative(int id, Creative creative, std::function<void()> on_click) {
    std::lock_guard lock(mutex_);
    if (auto it = banners_.find(id); it != banners_.end()) {
        it->second.creative = std::move(creative);
        it->second.on_click = std::move(on_click);
    }
}

void AdStage::set_banner_visible(int id, bool visible) {
    std::lock_guard lock(mutex_);
    if (auto it = banners_.find(id); it != banners_.end()) it->second.visible = visible;
}

void AdStage::set_banner_anchor(int id, BannerAnchor anchor) {
    std::lock_guard lock(mutex_);
    if (auto it = banners_.find(id); it != banners_.end()) it->second.anchor = anchor;
}

void AdStage::remove_banner(int id) {
    std::lock_guard lock(mutex_);
    banners_.erase(id);
}

bool AdStage::banner_visible(int id) const {
    std::lock_guard lock(mutex_);
    auto it = banners_.find(id);
    return it != banners_.end() && it->second.visible;
}

int AdStage::visible_banner_count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(banners_.begin(), banners_.end(), [](const auto& b) { return b.second.visible; }));
}

// A hidden banner still has a rectangle; only an unknown id gives nullopt.
std::optional<AdStage::Rect> AdStage::banner_rect(int id) const {
    std::lock_guard lock(mutex_);
    auto it = banners_.find(id);
    if (it == banners_.end()) return std::nullopt;
    return banner_rect_locked(it->second);
}

// Gives the points that visible banners take from the top and bottom. Banners on the same edge do
// not add up: the one reaching furthest in decides.
AdStage::Edges AdStage::banner_edges() const {
    std::lock_guard lock(mutex_);
    Edges e;
    for (const auto& [id, b] : banners_) {
        if (!b.visible) continue;
        const Rect r = banner_rect_locked(b);
        switch (b.anchor) {
        case BannerAnchor::top_center: case BannerAnchor::top_left: case BannerAnchor::top_right:
            e.top = std::max(e.top, r.max.y);
            break;
        case BannerAnchor::bottom_center: case BannerAnchor::bottom_left: case BannerAnchor::bottom_right:
            // Measured from the bottom edge: a banner starting at y 1180 on a screen 1280 high
            // takes 100.
            e.bottom = std::max(e.bottom, screen_.y - r.min.y);
            break;
        case BannerAnchor::center: break;  // over the middle: nothing can make room for it
        }
    }
    return e;
}

// A 320 x 50 dp banner on 720 x 1280 points has k = 2 and a size of 640 x 100. Centred, x is 40;
// at the bottom, y is 1180. The top-centre position is the starting value that the other anchors
// change.
AdStage::Rect AdStage::banner_rect_locked(const Banner& b) const {
    const float k = std::min(screen_.x, screen_.y) / k_phone_short_side_dp;
    const glm::vec2 size = b.size_dp * k;
    float x = (screen_.x - size.x) * 0.5f, y = 0.0f;
    switch (b.anchor) {
    case BannerAnchor::top_center: break;
    case BannerAnchor::bottom_center: y = screen_.y - size.y; break;
    case BannerAnchor::top_left: x = 0.0f; break;
    case BannerAnchor::top_right: x = screen_.x - size.x; break;
    case BannerAnchor::bottom_left: x = 0.0f, y = screen_.y - size.y; break;
    case BannerAnchor::bottom_right: x = screen_.x - size.x, y = screen_.y - size.y; break;
    case BannerAnchor::center: y = (screen_.y - size.y) * 0.5f; break;
    }
    return {{x, y}, {x + size.x, y + size.y}};
}

// A square in the top right corner, a quarter of its size from both edges. With 88 points a side
// it spans x 610 to 698 and y 22 to 110. Input and drawing share these rectangles, so the target
// is where the control appears.
AdStage::Rect AdStage::close_rect_locked() const {
    const float s = k_control_dp * std::min(screen_.x, screen_.y) / k_phone_short_side_dp;
    return {{screen_.x - s * 1.25f, s * 0.25f}, {screen_.x - s * 0.25f, s * 1.25f}};
}

// Four controls wide and one high, at the bottom right: x 324 to 676 and y 1148 to 1236 on the
// same screen.
AdStage::Rect AdStage::skip_rect_locked() const {
    const float s = k_control_dp * std::min(screen_.x, screen_.y) / k_phone_short_side_dp;
    return {{screen_.x - s * 4.5f, screen_.y - s * 1.5f}, {screen_.x - s * 0.5f, screen_.y - s * 0.5f}};
}

AdStage::Rect AdStage::cta_rect_locked() const {
    const float k = std::min(screen_.x, screen_.y) / k_phone_short_side_dp;
    // The top sits at 70 % of the height, below the accent stripe that draw() puts at 62 to 64 %.
    const glm::vec2 min(24 * k, screen_.y * 0.70f);
    return {min, min + glm::vec2(180 * k, 40 * k)};
}

// ---- screen ----

void AdStage::set_screen_size(glm::vec2 points) {
    std::lock_guard lock(mutex_);
    // At least one point each way, so the scale is never zero; screen_dp() divides by it.
    screen_ = glm::max(points, glm::vec2(1.0f));
}

glm::vec2 AdStage::screen_points() const {
    std::lock_guard lock(mutex_);
    return screen_;
}

float AdStage::points_per_dp() const {
    std::lock_guard lock(mutex_);
    return std::min(screen_.x, screen_.y) / k_phone_short_side_dp;
}

// Both getters take the lock themselves, so this must not be called with mutex_ held.
glm::vec2 AdStage::screen_dp() const {
    const float k = points_per_dp();
    return screen_points() / k;
}

// ---- drawing ----

void AdStage::draw(ImDrawList* list, ImFont* font) const {
    if (!list) return;
    // Held for the whole drawing, so only the _locked helpers may be called from here on.
    std::lock_guard lock(mutex_);
    if (!font) font = ImGui::GetFont();
    const float k = std::min(screen_.x, screen_.y) / k_phone_short_side_dp;
    // The size is in dp and scaled here, while the position and wrap width are already in points.
    // A wrap of 0 means no wrapping.
    auto text = [&](float size_dp, ImVec2 at, ImU32 colour, const std::string& s, float wrap = 0.0f) {
        list->AddText(font, size_dp * k, at, colour, s.c_str(), nullptr, wrap);
    };
    const ImU32 white = IM_COL32(255, 255, 255, 255), dim = IM_COL32(255, 255, 255, 170);

    // Drawn first, so that a full-screen ad covers the banners.
    for (const auto& [id, b] : banners_) {
        if (!b.visible) continue;
        const Rect r = banner_rect_locked(b);
        list->AddRectFilled(ImVec2(r.min.x, r.min.y), ImVec2(r.max.x, r.max.y), b.creative.background);
        list->AddRect(ImVec2(r.min.x, r.min.y), ImVec2(r.max.x, r.max.y), b.creative.accent, 0.0f, 0, 1.5f);
        const float h = r.max.y - r.min.y;
        // The title fits its box: a tall box (a medium rectangle) wraps it, a strip keeps one line;
        // either shrinks it until it fits above the "Stand-in ad" line, and the box clips the rest.
        const float pad = 6 * k, label = 9.0f * k, width = r.max.x - r.min.x - 2 * pad;
        const float room = h - 2 * pad - label;
        // With k = 2, a 50 dp strip has 100 - 24 - 18 = 58 points of room, under the limit of 120,
        // and keeps one line. A 250 dp box has 458 and wraps.
        const bool tall = room > 60 * k;
        // Starts at about a third of the height, within 10 to 28 dp: a 50 dp strip gives 16, a 250
        // dp box is held at 28.
        float size = std::clamp(h / k * 0.32f, 10.0f, 28.0f) * k;
        ImVec2 t = font->CalcTextSizeA(size, FLT_MAX, tall ? width : 0.0f, b.creative.title.c_str());
        // At most 12 steps of 0.9, down to about 28 % of the starting size, so a very long title
        // cannot keep the loop going.
        for (int i = 0; i < 12 && (t.x > width || t.y > room); ++i) {
            size *= 0.9f;
            t = font->CalcTextSizeA(size, FLT_MAX, tall ? width : 0.0f, b.creative.title.c_str());
        }
        // Centred in the room above the label line.
        const float top = r.min.y + pad + std::max(0.0f, (room - t.y) * 0.5f);
        list->PushClipRect(ImVec2(r.min.x, r.min.y), ImVec2(r.max.x, r.max.y), true);
        list->AddText(font, size, ImVec2(r.min.x + pad, top), white, b.creative.title.c_str(), nullptr,
                      tall ? width : 0.0f);
        const float label_w = font->CalcTextSizeA(label, FLT_MAX, 0.0f, "Stand-in ad").x;
        list->AddText(font, label, ImVec2(r.max.x - pad - label_w, r.max.y - pad * 0.5f - label), dim, "Stand-in ad");
        list->PopClipRect();
    }

    if (!current_) return;
    const Creative& cr = current_->p.creative;
    list->AddRectFilled(ImVec2(0, 0), ImVec2(screen_.x, screen_.y), cr.background);
    list->AddRectFilled(ImVec2(0, screen_.y * 0.62f), ImVec2(screen_.x, screen_.y * 0.64f), cr.accent);
    const float margin = 24 * k;
    text(30.0f, ImVec2(margin, screen_.y * 0.22f), white, cr.title, screen_.x - 2 * margin);
    text(16.0f, ImVec2(margin, screen_.y * 0.22f + 44 * k), dim, cr.body, screen_.x - 2 * margin);
    text(11.0f, ImVec2(margin, 12 * k), dim, "Stand-in ad (network " + current_->p.network + "): no advertiser, no money");

    // The call-to-action: pressing it tells the network, but a stand-in ad leads nowhere.
    const Rect cta = cta_rect_locked();
    const ImVec2 cta_min(cta.min.x, cta.min.y), cta_max(cta.max.x, cta.max.y);
    list->AddRectFilled(cta_min, cta_max, cr.accent, 6 * k);
    text(16.0f, ImVec2(cta_min.x + 12 * k, cta_min.y + 10 * k), IM_COL32(20, 20, 20, 255), cr.call_to_action);

    const double remaining = std::max(0.0, cr.length_s - current_->elapsed);
    char line[96];
    if (current_->p.kind != AdKind::interstitial) {
        // A length of zero counts as fully played, which also avoids dividing by it.
        const float played = cr.length_s > 0 ? static_cast<float>(std::min(1.0, current_->elapsed / cr.length_s)) : 1.0f;
        list->AddRectFilled(ImVec2(0, screen_.y - 6 * k), ImVec2(screen_.x * played, screen_.y), cr.accent);
        if (current_->p.kind == AdKind::rewarded) {
            // Follows the flag that frame() sets, not the clock, so the text appears only once the
            // reward has been triggered.
            if (current_->rewarded)
                std::snprintf(line, sizeof line, "Reward earned");
            else
                std::snprintf(line, sizeof line, "Reward in %.0f s", std::ceil(remaining));
        } else {
            // Seconds are rounded up, so 0.2 s left reads 1 and not 0. "Ad over" takes no
            // argument, and snprintf ignores the extra one.
            std::snprintf(line, sizeof line, remaining > 0 ? "Ad ends in %.0f s" : "Ad over", std::ceil(remaining));
        }
        text(16.0f, ImVec2(margin, screen_.y - 40 * k), white, line);
        // The same test as in handle_input(), so the button shows only while a press on it works.
        if (can_skip_locked()) {
            const Rect s = skip_rect_locked();
            list->AddRectFilled(ImVec2(s.min.x, s.min.y), ImVec2(s.max.x, s.max.y), IM_COL32(0, 0, 0, 160), 4 * k);
            text(16.0f, ImVec2(s.min.x + 12 * k, s.min.y + 12 * k), white,
                 current_->p.kind == AdKind::rewarded ? "Skip (no reward) >" : "Skip >");
        } else if (cr.skip_after_s >= 0 && remaining > 0) {
            // Counts down to the skip point, not to the end: with skip_after_s of 5 and 3.2 s
            // elapsed it reads "Skip in 2 s".
            std::snprintf(line, sizeof line, "Skip in %.0f s", std::ceil(std::max(0.0, cr.skip_after_s - current_->elapsed)));
            const Rect s = skip_rect_locked();
            text(14.0f, ImVec2(s.min.x + 12 * k, s.min.y + 12 * k), dim, line);
        }
    }
    if (can_close_locked()) {
        const Rect c = close_rect_locked();
        list->AddCircleFilled(ImVec2((c.min.x + c.max.x) * 0.5f, (c.min.y + c.max.y) * 0.5f), (c.max.x - c.min.x) * 0.5f,
                              IM_COL32(0, 0, 0, 170));
        // Insets the cross by 30 % on each side, so it fills the middle 40 % of the circle.
        const float pad = (c.max.x - c.min.x) * 0.3f;
        list->AddLine(ImVec2(c.min.x + pad, c.min.y + pad), ImVec2(c.max.x - pad, c.max.y - pad), white, 3 * k);
        list->AddLine(ImVec2(c.max.x - pad, c.min.y + pad), ImVec2(c.min.x + pad, c.max.y - pad), white, 3 * k);
    } else if (current_->p.kind == AdKind::interstitial) {
        // Until the ad may be closed, the countdown takes the corner where the close control will
        // appear.
        std::snprintf(line, sizeof line, "%.0f", std::ceil(remaining));
        const Rect c = close_rect_locked();
        text(16.0f, ImVec2(c.min.x + 14 * k, c.min.y + 10 * k), dim, line);
    }
}

}  // namespace pkg::service_support
