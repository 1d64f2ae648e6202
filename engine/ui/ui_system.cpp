// Pointer dispatch, focus navigation and back handling over this frame's UI layout.
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/back_action.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"

namespace engine::ui {

namespace {

bool is_raycast_target(const Object& o) {
    for (const auto& c : o.components()) {
        if (c->is_destroyed() || !c->enabled()) continue;
        if (auto* i = dynamic_cast<const Image*>(c.get()); i && i->raycast_target) return true;
        if (auto* t = dynamic_cast<const Text*>(c.get()); t && t->raycast_target) return true;
    }
    return false;
}

Selectable* selectable_on(const Object& o) {
    for (const Object* p = &o; p; p = p->parent())
        for (Selectable* s : p->get_components<Selectable>())
            if (s->enabled()) return s;
    return nullptr;
}

struct Candidate {
    Selectable* selectable;
    Vec2 centre;  // screen pixels
};

// Whether something drawn over the element at `index` takes a tap at its centre: a panel shown on
// top of it. The element's own parts (its label, its icon) do not count.
bool covered(const UiLayout& layout, std::size_t index, const Selectable* own, Vec2 centre_px) {
    const auto& elements = layout.elements();
    for (std::size_t k = elements.size(); k-- > index + 1;) {
        const UiElement& e = elements[k];
        if (!is_raycast_target(*e.object)) continue;
        if (!e.box.contains(layout.to_canvas(e.canvas, centre_px))) continue;
        return selectable_on(*e.object) != own;
    }
    return false;
}

// The interactable selectables of the topmost canvas that has any, in draw order, leaving out those
// a tap could not reach: keyboard and gamepad focus only goes where a finger could.
std::vector<Candidate> nav_candidates(const UiLayout& layout) {
    std::vector<Candidate> out;
    size_t canvas = std::numeric_limits<size_t>::max();
    const auto& elements = layout.elements();
    for (std::size_t index = elements.size(); index-- > 0;) {
        const UiElement& e = elements[index];
        if (canvas != std::numeric_limits<size_t>::max() && e.canvas != canvas) break;
        for (Selectable* s : e.object->get_components<Selectable>()) {
            if (!s->is_interactable()) continue;
            canvas = e.canvas;
            const Vec2 centre = layout.screen_box(e).centre();
            if (!covered(layout, index, s, centre)) out.push_back({s, centre});
        }
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// Where focus starts: the element marked to take it first, else the one nearest the top-left.
std::vector<Candidate>::const_iterator starting_point(const std::vector<Candidate>& candidates) {
    const auto marked = std::find_if(candidates.begin(), candidates.end(),
                                     [](const Candidate& c) { return c.selectable->focus_first; });
    if (marked != candidates.end()) return marked;
    return std::min_element(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.centre.y != b.centre.y ? a.centre.y < b.centre.y : a.centre.x < b.centre.x;
    });
}

// Where the focus goes by itself as a screen shows, if anywhere. A screen that marks its first
// button takes the focus there, on any canvas: the finish panel's Next answers the first Enter.
// Otherwise only a canvas that asks for it.
Selectable* focus_on_show(const UiLayout& layout, const std::vector<Candidate>& candidates) {
    if (candidates.empty()) return nullptr;
    const UiElement* e = layout.find(candidates.front().selectable->object());
    const Canvas* canvas = e ? layout.canvases()[e->canvas].canvas : nullptr;
    const auto start = starting_point(candidates);
    if (!start->selectable->focus_first && (!canvas || !canvas->focus_on_show)) return nullptr;
    return start->selectable;
}

}  // namespace

bool PressTarget::reaches() const { return selectable && selectable->is_interactable(); }

void UiSystem::feed(const PointerFrame& pointer, const NavFrame& nav) {
    pending_pointer_ = pointer;
    pending_nav_ = nav;
}

void UiSystem::input(Engine& engine) {
    const PointerFrame p = pending_pointer_;
    const NavFrame n = pending_nav_;
    // Presses, releases and nav keys are edges: consumed once. A held pointer stays held.
    pending_pointer_.pressed = pending_pointer_.released = false;
    pending_nav_ = NavFrame{};
    const bool any_nav = n.up || n.down || n.left || n.right || n.submit || n.back;
    if (unseen_ && !p.pressed && !p.held && !p.released && !any_nav) return;
    update(engine, p, n);
}

void UiSystem::update(Engine& engine, const PointerFrame& pointer, const NavFrame& nav) {
    for (Slider* s : engine.find_components<Slider>()) s->sync_visuals();
    UiLayout layout = UiLayout::build(engine, screen_px_);
    dispatch_pointer(layout, pointer);
    // Handlers may have shown or hidden panels: later steps work on what is showing now.
    if (pointer.pressed || pointer.released || (pointer.held && pressed_)) layout = UiLayout::build(engine, screen_px_);
    const bool any_nav = nav.up || nav.down || nav.left || nav.right || nav.submit || nav.back;
    dispatch_nav(layout, nav);
    if (nav.back) dispatch_back(layout);
    if (any_nav) layout = UiLayout::build(engine, screen_px_);
    refresh_states(layout);
}

PressTarget UiSystem::pick_in(const UiLayout& layout, Vec2 point_px) const {
    PressTarget out;
    const auto& elements = layout.elements();
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (!is_raycast_target(*it->object)) continue;
        if (!it->box.contains(layout.to_canvas(it->canvas, point_px))) continue;
        out.hit = it->object;
        out.selectable = selectable_on(*it->object);
        break;
    }
    return out;
}

PressTarget UiSystem::pick(const Engine& engine, Vec2 point_px) const {
    return pick_in(UiLayout::build(engine, screen_px_), point_px);
}

Selectable* UiSystem::press_target(const Engine& engine, Vec2 point_px) const {
    const PressTarget t = pick(engine, point_px);
    return t.reaches() ? t.selectable : nullptr;
}

void UiSystem::set_focus(Selectable* s) {
    if (Selectable* old = focused_.get()) old->set_focus(false);
    focused_ = ComponentRef<Selectable>(s);
    if (s) s->set_focus(true);
}

void UiSystem::dispatch_pointer(const UiLayout& layout, const PointerFrame& p) {
    const PressTarget at = pick_in(layout, p.position_px);
    hovered_ = ComponentRef<Selectable>(at.reaches() ? at.selectable : nullptr);
    if (p.pressed) {
        pressed_ = ComponentRef<Selectable>(at.reaches() ? at.selectable : nullptr);
        // Focus is for keys and pads; a pointer user does not want a highlight left behind.
        if (pressed_) set_focus(nullptr);
        pointer_in_use_ = true;
        if (dynamic_cast<Slider*>(pressed_.get())) drag(layout, p.position_px);
    } else if (p.held && pressed_) {
        if (dynamic_cast<Slider*>(pressed_.get())) drag(layout, p.position_px);
    }
    if (p.released) {
        Selectable* was = pressed_.get();
        pressed_ = nullptr;
        // A click needs press and release on the same button, so sliding off cancels it.
        if (auto* b = dynamic_cast<Button*>(was); b && at.selectable == b) b->click();
    }
}

void UiSystem::drag(const UiLayout& layout, Vec2 point_px) {
    auto* s = dynamic_cast<Slider*>(pressed_.get());
    if (!s || !s->is_interactable()) return;
    const UiElement* e = layout.find(s->object());
    if (!e) return;
    const UiBox box = layout.screen_box(*e);
    const int axis = s->horizontal() ? 0 : 1;
    const float span = box.size()[axis];
    if (span <= 0.0f) return;
    float t = (point_px[axis] - box.min[axis]) / span;
    if (!s->horizontal()) t = 1.0f - t;  // screen y grows downwards, bottom_to_top grows upwards
    if (s->reversed()) t = 1.0f - t;
    s->set_normalized_value(t);
}

void UiSystem::dispatch_nav(const UiLayout& layout, const NavFrame& n) {
    const bool any_move = n.up || n.down || n.left || n.right;
    // Pointer in use and nothing focused: nothing to keep or give focus to this frame.
    if (!any_move && !n.submit && !focused_ && pointer_in_use_) return;
    const std::vector<Candidate> candidates = nav_candidates(layout);
    if (!any_move && !n.submit) {
        // A panel shown over the focused button takes the focus to itself.
        const bool reachable = std::any_of(candidates.begin(), candidates.end(),
                                           [&](const Candidate& c) { return c.selectable == focused_.get(); });
        if (focused_ && !reachable) set_focus(nullptr);
        if (!focused_ && !pointer_in_use_)
            if (Selectable* first = focus_on_show(layout, candidates)) set_focus(first);
        return;
    }
    pointer_in_use_ = false;
    const auto current = std::find_if(candidates.begin(), candidates.end(),
                                      [&](const Candidate& c) { return c.selectable == focused_.get(); });
    if (current == candidates.end()) {
        set_focus(nullptr);
        if (!any_move || candidates.empty()) return;
        // The first key press only shows where the focus is.
        set_focus(starting_point(candidates)->selectable);
        return;
    }
    if (n.submit) {
        if (auto* b = dynamic_cast<Button*>(focused_.get())) b->click();
        return;
    }
    Vec2 dir{0.0f};
    if (n.left) dir = {-1.0f, 0.0f};
    if (n.right) dir = {1.0f, 0.0f};
    if (n.up) dir = {0.0f, -1.0f};
    if (n.down) dir = {0.0f, 1.0f};
    if (auto* s = dynamic_cast<Slider*>(focused_.get())) {
        // Along its own axis a key changes the slider; across it, it moves on.
        const float along = s->horizontal() ? dir.x : -dir.y;
        if (along != 0.0f) {
            s->step((along > 0.0f) != s->reversed() ? 1 : -1);
            return;
        }
    }
    // Nearest in the direction, with sideways distance weighing four times as much, so the next
    // button of a row beats the nearer one diagonally below it, and a locked one is jumped over.
    const Candidate* best = nullptr;
    float best_score = 0.0f;
    for (const Candidate& c : candidates) {
        if (&c == &*current) continue;
        const Vec2 d = c.centre - current->centre;
        const float along = glm::dot(d, dir);
        if (along <= 0.5f) continue;
        const float across = glm::length(d - dir * along);
        const float score = along / (along * along + 4.0f * across * across);
        if (score > best_score) {
            best_score = score;
            best = &c;
        }
    }
    if (best) set_focus(best->selectable);
}

void UiSystem::dispatch_back(const UiLayout& layout) {
    const auto& elements = layout.elements();
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        for (BackAction* b : it->object->get_components<BackAction>())
            if (b->enabled()) {
                b->invoke();
                return;
            }
    on_back_.invoke();
}

void UiSystem::refresh_states(const UiLayout& layout) {
    bool focus_shown = false;
    for (const UiElement& e : layout.elements())
        for (Selectable* s : e.object->get_components<Selectable>()) {
            const bool focused = s == focused_.get();
            focus_shown |= focused;
            s->set_pointer_state(s == hovered_.get(), s == pressed_.get());
            s->set_focus(focused);
            s->apply_tint();
        }
    // Its panel closed: the next key press starts again from the top-left of what shows.
    if (focused_ && !focus_shown) set_focus(nullptr);
}

}  // namespace engine::ui
