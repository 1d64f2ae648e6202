// The UI event dispatcher: pointer presses to the topmost element, keyboard and gamepad focus
// navigation, and the back key. The app feeds it once per frame; scenarios feed it directly.
#pragma once

#include "engine/ui/reserved_edges.h"

#include "engine/core/math.h"
#include "engine/core/reflection.h"
#include "engine/core/refs.h"
#include "engine/core/subsystem.h"
#include "engine/ui/selectable.h"

namespace engine::ui {

class Selectable;
class UiLayout;

struct PointerFrame {
    Vec2 position_px{0.0f};  // top-left origin, y down
    bool pressed = false;    // went down this frame
    bool held = false;
    bool released = false;   // went up this frame
};

struct NavFrame {
    bool up = false, down = false, left = false, right = false;
    bool submit = false;  // Enter, gamepad A
    bool back = false;    // Esc, gamepad B, Android back
};

// What a press at a point reaches. `hit` is the topmost raycast target there (an image, or a text
// that asks to be one); `selectable` the nearest button or slider on it or its parents. A press is
// taken by the topmost hit even when nothing interactable is there: a panel's background, or a
// locked button, blocks what lies under it.
struct PressTarget {
    Object* hit = nullptr;
    Selectable* selectable = nullptr;
    bool reaches() const;
};

class UiSystem : public Subsystem {
public:
    // Highlight drawn around the element with keyboard or gamepad focus.
    static constexpr Vec4 k_focus_colour{1.0f, 0.85f, 0.2f, 1.0f};

    void set_screen_size(Vec2 px) { screen_px_ = px; }
    // The strips an overlay keeps (ad banners); the app registers it as an engine service.
    ReservedEdges& reserved_edges() { return reserved_edges_; }
    // The player's text size: every UI text is drawn this much larger (1 as designed).
    void set_text_scale(float s) { text_scale_ = s > 0.5f && s < 2.0f ? s : 1.0f; }
    float text_scale() const { return text_scale_; }
    Vec2 screen_size() const { return screen_px_; }

    // Input for the next `input` step; consumed once.
    void feed(const PointerFrame& pointer, const NavFrame& nav);
    // Frame step 2: dispatches what was fed.
    void input(Engine& engine) override;
    // Nobody sees this UI and nothing but the game touches it (a headless autopilot run): a
    // frame that brings no press or key then skips layout, hover, focus and tints, which only
    // show on screen. Game code reads values (a slider's), never those.
    void set_unseen(bool unseen) { unseen_ = unseen; }
    bool unseen() const { return unseen_; }
    // Feeds and dispatches at once (tests, tools).
    void update(Engine& engine, const PointerFrame& pointer, const NavFrame& nav);

    PressTarget pick(const Engine& engine, Vec2 point_px) const;
    // The interactable element a press at the point would reach, or nullptr.
    Selectable* press_target(const Engine& engine, Vec2 point_px) const;

    Selectable* focused() const { return focused_.get(); }
    void set_focus(Selectable* s);

    // Raised by the back key when no showing panel has a BackAction.
    EventList& on_back() { return on_back_; }

private:
    PressTarget pick_in(const UiLayout& layout, Vec2 point_px) const;
    void dispatch_pointer(const UiLayout& layout, const PointerFrame& p);
    void dispatch_nav(const UiLayout& layout, const NavFrame& n);
    void dispatch_back(const UiLayout& layout);
    void drag(const UiLayout& layout, Vec2 point_px);
    void refresh_states(const UiLayout& layout);

    Vec2 screen_px_{1280.0f, 720.0f};
    ReservedEdges reserved_edges_;
    float text_scale_ = 1.0f;
    PointerFrame pending_pointer_;
    NavFrame pending_nav_;
    ComponentRef<Selectable> focused_;
    ComponentRef<Selectable> pressed_;  // took the press, until release
    ComponentRef<Selectable> hovered_;
    bool pointer_in_use_ = false;  // the last press came from the pointer: no focus is put up unasked
    bool unseen_ = false;
    EventList on_back_;
};

}  // namespace engine::ui
