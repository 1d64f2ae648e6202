// Where every UI element of the active canvases sits this frame, in draw order; dispatch, drawing,
// navigation and tests all read the same layout.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/ui_box.h"

namespace engine {
class Engine;
class Object;
}  // namespace engine

namespace engine::ui {

class Canvas;

struct CanvasView {
    Canvas* canvas = nullptr;
    float scale = 1.0f;  // screen pixels per canvas unit
    Vec2 size{0.0f};     // canvas units
};

struct UiElement {
    Object* object = nullptr;
    size_t canvas = 0;  // index into UiLayout::canvases()
    UiBox box;          // canvas units, origin bottom-left, y up
    int depth = 0;      // 0 for the canvas object itself
};

class UiLayout {
public:
    // Lays out every enabled canvas on an active object, for a screen of `screen_px` pixels.
    static UiLayout build(const Engine& engine, Vec2 screen_px);

    Vec2 screen_px() const { return screen_px_; }
    const std::vector<CanvasView>& canvases() const { return canvases_; }
    // Draw order: canvases by sort order, inside each a parent before its children and earlier
    // siblings before later ones. The last element at a point is the topmost one there.
    const std::vector<UiElement>& elements() const { return elements_; }
    const UiElement* find(const Object& object) const;
    // Position in draw order (larger is on top); -1 when the object is not laid out.
    long rank(const Object& object) const;

    // Screen pixels: origin top-left, y down, as windows, pointers and ImGui count.
    UiBox screen_box(const UiElement& e) const;
    Vec2 to_screen(size_t canvas, Vec2 canvas_point) const;
    Vec2 to_canvas(size_t canvas, Vec2 screen_point) const;

private:
    void walk(Object& o, size_t canvas, const UiBox& parent, int depth);

    Vec2 screen_px_{0.0f};
    std::vector<CanvasView> canvases_;
    std::vector<UiElement> elements_;
    // Built on the first lookup: most frames only walk the elements in order.
    mutable std::unordered_map<const Object*, size_t> index_;
    mutable bool indexed_ = false;
    void ensure_index() const;
};

}  // namespace engine::ui
