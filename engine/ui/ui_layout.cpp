// Canvas walk and rect layout for one frame.
#include "engine/ui/ui_layout.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect.h"
#include "engine/ui/reserved_edges.h"

namespace engine::ui {

namespace {
// Flattens the object trees under the outermost enabled canvases into one list of boxes. build
// sorts those canvases and walks each in turn, so an element's index doubles as its draw rank.
// find and rank share a map from object to index, filled on the first lookup. Boxes stay in canvas
// units with y up; to_screen and to_canvas scale and flip points between the two spaces.
bool under_another_canvas(const Object& o) {
    // A disabled canvas does not count as an ancestor, so an enabled one inside it becomes a root
    // itself.
    for (const Object* p = o.parent(); p; p = p->parent())
        if (const Canvas* c = p->get_component<Canvas>(); c && c->enabled()) return true;
    return false;
}
}  // namespace

UiLayout UiLayout::build(const Engine& engine, Vec2 screen_px) {
    UiLayout out;
    out.screen_px_ = screen_px;
    out.elements_.reserve(engine.object_count());
    std::vector<Canvas*> roots;
    for (Canvas* c : engine.find_components<Canvas>())
        if (c->enabled() && !under_another_canvas(c->object())) roots.push_back(c);
    // Stable: canvases of equal sort order keep creation order.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sort_order < b->sort_order; });
    const ReservedEdges* edges = engine.service<ReservedEdges>();
    for (Canvas* c : roots) {
        CanvasView v;
        v.canvas = c;
        v.scale = c->scale_for(screen_px);
        // With the default reference, 1920x1080 pixels give a scale of 1.5 and a size of 1280x720
        // units.
        v.size = screen_px / v.scale;
        out.canvases_.push_back(v);
        UiBox whole;
        whole.max = v.size;
        if (edges && c->keep_clear_of_reserved_edges) {
            // Never squeeze a screen to nothing: at most half of it goes to each edge.
            whole.min.y = std::min(edges->bottom_px / v.scale, v.size.y * 0.5f);
            whole.max.y = v.size.y - std::min(edges->top_px / v.scale, v.size.y * 0.5f);
        }
        out.walk(c->object(), out.canvases_.size() - 1, whole, 0);
    }
    return out;
}

void UiLayout::walk(Object& o, size_t canvas, const UiBox& parent, int depth) {
    UiBox box = parent;
    // The canvas object's own Rect is ignored: a canvas always covers the screen.
    if (depth > 0)
        if (const Rect* r = o.get_component<Rect>()) box = r->place(parent);
    // Added before its children, so a parent gets the lower index and draws beneath them.
    elements_.push_back(UiElement{&o, canvas, box, depth});
    for (Object* child : o.children())
        if (child->active_in_hierarchy()) walk(*child, canvas, box, depth + 1);
}

// The map is filled once and not refreshed, so lookups must wait until the walk has added every
// element.
void UiLayout::ensure_index() const {
    if (indexed_) return;
    index_.reserve(elements_.size());
    for (size_t i = 0; i < elements_.size(); ++i) index_[elements_[i].object] = i;
    indexed_ = true;
}

const UiElement* UiLayout::find(const Object& object) const {
    ensure_index();
    auto it = index_.find(&object);
    return it == index_.end() ? nullptr : &elements_[it->second];
}

long UiLayout::rank(const Object& object) const {
    ensure_index();
    auto it = index_.find(&object);
    return it == index_.end() ? -1 : static_cast<long>(it->second);
}

Vec2 UiLayout::to_screen(size_t canvas, Vec2 p) const {
    const float s = canvases_[canvas].scale;
    // With a scale of 1.5 on a 1080-pixel-high screen, (100, 100) becomes (150, 930).
    return {p.x * s, screen_px_.y - p.y * s};
}

Vec2 UiLayout::to_canvas(size_t canvas, Vec2 p) const {
    const float s = canvases_[canvas].scale;
    return {p.x / s, (screen_px_.y - p.y) / s};
}

UiBox UiLayout::screen_box(const UiElement& e) const {
    const Vec2 a = to_screen(e.canvas, e.box.min);
    const Vec2 b = to_screen(e.canvas, e.box.max);
    UiBox out;
    // The y flip gives the box's bottom corner the larger screen y, so min and max are picked
    // again per axis.
    out.min = glm::min(a, b);
    out.max = glm::max(a, b);
    return out;
}

}  // namespace engine::ui
