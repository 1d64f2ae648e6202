// Procedural sprites from ImGui primitives: no image files are needed for the UI.
#include "engine/ui/sprite_painter.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {

// Draws shapes and icons as filled and stroked primitives in a draw list, with y growing
// downwards. paint_sprite draws the plain shapes itself and hands the rest to paint_icon, which
// works in fractions of a centred square so that icons scale with their box. paint_radial draws
// part of a turn: an arc for a ring, a pie for a circle, a clipped pie for other sprites, and
// passes a full turn on to paint_sprite. Both return early for an empty box or a fully transparent
// colour.
constexpr float k_pi = 3.14159265358979f;
constexpr float k_top = -k_pi / 2.0f;  // ImGui angles grow clockwise on screen from +x

// Icon details (keyholes, wheels, windows) in a darker shade of the icon's own colour.
ImU32 darker(ImU32 c) {
    ImVec4 v = ImGui::ColorConvertU32ToFloat4(c);
    // Only the colour channels are scaled; alpha stays, so details fade together with their icon.
    v.x *= 0.55f;
    v.y *= 0.55f;
    v.z *= 0.55f;
    return ImGui::ColorConvertFloat4ToU32(v);
}

// A side of 100 gives 18; the floor of 1 keeps very small rings from thinning away.
float ring_thickness(float side) { return std::max(1.0f, side * 0.18f); }

// A pie slice split into parts of at most a quarter turn, each of which is convex.
void pie(ImDrawList* l, ImVec2 c, float r, float a0, float a1, ImU32 col) {
    const float quarter = k_pi / 2.0f;
    // An amount of 0.6 is 216 degrees, drawn as slices of 90, 90 and 36. The small slack stops a
    // rounding leftover from adding one more sliver.
    for (float a = a0; a < a1 - 1e-4f; a += quarter) {
        const float b = std::min(a + quarter, a1);
        // The centre goes in first and the arc after it; the fill closes the outline and clears
        // the path for the next slice.
        l->PathLineTo(c);
        l->PathArcTo(c, r, a, b);
        l->PathFillConvex(col);
    }
}

// Icon coordinates: (0,0) top-left to (1,1) bottom-right of the icon square.
struct Square {
    ImVec2 o;
    float s;
    ImVec2 p(float u, float v) const { return ImVec2(o.x + u * s, o.y + v * s); }
    // Lengths such as radii and line widths are scaled without the origin, unlike the points from
    // p().
    float d(float f) const { return f * s; }
};

void paint_icon(ImDrawList* l, Sprite sprite, const Square& q, ImU32 col) {
    const ImU32 dark = darker(col);
    const ImVec2 c = q.p(0.5f, 0.5f);
    switch (sprite) {
    case Sprite::coin:
        l->AddCircleFilled(c, q.d(0.45f), col);
        // A segment count of 0 lets ImGui choose one to suit the radius.
        l->AddCircle(c, q.d(0.33f), dark, 0, q.d(0.06f));
        l->AddRectFilled(q.p(0.45f, 0.3f), q.p(0.55f, 0.7f), dark);
        break;
    case Sprite::lock:
        // Angles grow clockwise, so pi to two pi is the upper half circle; its ends meet the top
        // edge of the body at 0.45.
        l->PathArcTo(q.p(0.5f, 0.45f), q.d(0.2f), k_pi, 2.0f * k_pi);
        l->PathStroke(col, 0, q.d(0.09f));
        l->AddRectFilled(q.p(0.2f, 0.45f), q.p(0.8f, 0.9f), col, q.d(0.08f));
        l->AddCircleFilled(q.p(0.5f, 0.62f), q.d(0.06f), dark);
        l->AddRectFilled(q.p(0.47f, 0.62f), q.p(0.53f, 0.78f), dark);
        break;
    case Sprite::pause:
        l->AddRectFilled(q.p(0.22f, 0.15f), q.p(0.42f, 0.85f), col);
        l->AddRectFilled(q.p(0.58f, 0.15f), q.p(0.78f, 0.85f), col);
        break;
    case Sprite::heart:
        l->AddCircleFilled(q.p(0.31f, 0.37f), q.d(0.21f), col);
        l->AddCircleFilled(q.p(0.69f, 0.37f), q.d(0.21f), col);
        // The lobes span 0.1 to 0.9 across, almost the same as this triangle's top edge, so the
        // sides run on without a step.
        l->AddTriangleFilled(q.p(0.11f, 0.45f), q.p(0.89f, 0.45f), q.p(0.5f, 0.9f), col);
        break;
    case Sprite::fuel: {
        l->AddRectFilled(q.p(0.2f, 0.12f), q.p(0.6f, 0.9f), col, q.d(0.05f));
        l->AddRectFilled(q.p(0.28f, 0.22f), q.p(0.52f, 0.42f), dark);
        const ImVec2 hose[] = {q.p(0.6f, 0.35f), q.p(0.76f, 0.35f), q.p(0.82f, 0.45f), q.p(0.82f, 0.75f),
                               q.p(0.72f, 0.8f)};
        l->AddPolyline(hose, 5, col, 0, q.d(0.06f));
        break;
    }
    case Sprite::nitro: {  // a lightning bolt over its name: a bolt alone reads as anything electric
        // The two triangles overlap between 0.34 and 0.42 down the icon, which joins them into one
        // zigzag.
        l->AddTriangleFilled(q.p(0.56f, 0.02f), q.p(0.26f, 0.42f), q.p(0.52f, 0.42f), col);
        l->AddTriangleFilled(q.p(0.48f, 0.34f), q.p(0.74f, 0.34f), q.p(0.44f, 0.74f), col);
        const float size = q.d(0.24f);
        // GetFont needs a current context, so that is tested first. Below 7 pixels of text, an
        // icon side of about 29, the name is left out.
        if (ImFont* font = ImGui::GetCurrentContext() ? ImGui::GetFont() : nullptr; font && size >= 7.0f) {
            const char* text = "NITRO";
            // The huge width limit and the zero wrap width keep the name on one line; the extent
            // is then used to centre it.
            const ImVec2 extent = font->CalcTextSizeA(size, 1e6f, 0.0f, text);
            const ImVec2 at = q.p(0.5f, 0.87f);
            l->AddText(font, size, ImVec2(at.x - extent.x * 0.5f, at.y - extent.y * 0.5f), col, text);
        }
        break;
    }
    case Sprite::car:
        l->AddQuadFilled(q.p(0.24f, 0.46f), q.p(0.34f, 0.26f), q.p(0.66f, 0.26f), q.p(0.8f, 0.46f), col);
        l->AddRectFilled(q.p(0.05f, 0.44f), q.p(0.95f, 0.72f), col, q.d(0.06f));
        l->AddCircleFilled(q.p(0.27f, 0.72f), q.d(0.12f), dark);
        l->AddCircleFilled(q.p(0.73f, 0.72f), q.d(0.12f), dark);
        break;
    case Sprite::arrow_left:
        l->AddTriangleFilled(q.p(0.12f, 0.5f), q.p(0.56f, 0.14f), q.p(0.56f, 0.86f), col);
        // The shaft starts at 0.5, inside the head that ends at 0.56, so no gap shows between
        // them.
        l->AddRectFilled(q.p(0.5f, 0.38f), q.p(0.88f, 0.62f), col);
        break;
    case Sprite::arrow_right:
        // The bottom corner comes before the top one, so the mirrored head keeps the clockwise
        // winding of arrow_left.
        l->AddTriangleFilled(q.p(0.88f, 0.5f), q.p(0.44f, 0.86f), q.p(0.44f, 0.14f), col);
        l->AddRectFilled(q.p(0.12f, 0.38f), q.p(0.5f, 0.62f), col);
        break;
    case Sprite::pedal:
        l->AddRectFilled(q.p(0.25f, 0.08f), q.p(0.75f, 0.92f), col, q.d(0.1f));
        for (float v : {0.28f, 0.43f, 0.58f, 0.73f})
            l->AddLine(q.p(0.34f, v), q.p(0.66f, v), dark, q.d(0.05f));
        break;
    case Sprite::wheel:
        l->AddCircle(c, q.d(0.4f), col, 0, q.d(0.1f));
        l->AddCircleFilled(c, q.d(0.11f), col);
        l->AddLine(c, q.p(0.12f, 0.5f), col, q.d(0.08f));
        l->AddLine(c, q.p(0.88f, 0.5f), col, q.d(0.08f));
        l->AddLine(c, q.p(0.5f, 0.88f), col, q.d(0.08f));
        break;
    case Sprite::star: {
        ImVec2 pts[10];
        for (int i = 0; i < 10; ++i) {
            // Ten points, 36 degrees apart, starting at the top: even ones are the tips at 0.48,
            // odd ones the notches at 0.2.
            const float a = k_top + static_cast<float>(i) * k_pi / 5.0f;
            const float r = q.d(i % 2 == 0 ? 0.48f : 0.2f);
            pts[i] = ImVec2(c.x + std::cos(a) * r, c.y + std::sin(a) * r);
        }
        // The star is not convex: a fan of triangles from its centre is.
        for (int i = 0; i < 10; ++i) l->AddTriangleFilled(c, pts[i], pts[(i + 1) % 10], col);
        break;
    }
    case Sprite::check: {
        const ImVec2 pts[] = {q.p(0.14f, 0.52f), q.p(0.4f, 0.78f), q.p(0.86f, 0.24f)};
        l->AddPolyline(pts, 3, col, 0, q.d(0.13f));
        break;
    }
    case Sprite::play:
        l->AddTriangleFilled(q.p(0.25f, 0.14f), q.p(0.25f, 0.86f), q.p(0.86f, 0.5f), col);
        break;
    case Sprite::home:
        l->AddTriangleFilled(q.p(0.5f, 0.08f), q.p(0.04f, 0.5f), q.p(0.96f, 0.5f), col);
        l->AddRectFilled(q.p(0.18f, 0.48f), q.p(0.82f, 0.9f), col);
        l->AddRectFilled(q.p(0.42f, 0.62f), q.p(0.58f, 0.9f), dark);
        break;
    case Sprite::replay: {
        const float r = q.d(0.32f);
        // The arc covers 306 degrees and leaves a gap of 54 for the arrowhead.
        const float a1 = k_top + 1.7f * k_pi;
        l->PathArcTo(c, r, k_top, a1);
        l->PathStroke(col, 0, q.d(0.1f));
        const ImVec2 end(c.x + std::cos(a1) * r, c.y + std::sin(a1) * r);
        // The tangent at the arc's end, pointing clockwise as the arc runs. The head's tip lies
        // along it and its base lies across the stroke, along `out`.
        const ImVec2 along(-std::sin(a1), std::cos(a1));
        const ImVec2 out(std::cos(a1), std::sin(a1));
        const float h = q.d(0.16f);
        l->AddTriangleFilled(ImVec2(end.x + along.x * h, end.y + along.y * h),
                             ImVec2(end.x + out.x * h, end.y + out.y * h),
                             ImVec2(end.x - out.x * h, end.y - out.y * h), col);
        break;
    }
    case Sprite::settings:  // a gear: a thick ring with eight teeth
        for (int k = 0; k < 8; ++k) {
            const float a = static_cast<float>(k) * k_pi / 4.0f;
            const ImVec2 d(std::cos(a), std::sin(a));
            // The direction turned by a quarter: each tooth runs from r0 to r1 along d and reaches
            // w to either side along n.
            const ImVec2 n(-d.y, d.x);
            const float r0 = q.d(0.26f), r1 = q.d(0.47f), w = q.d(0.08f);
            l->AddQuadFilled(ImVec2(c.x + d.x * r0 + n.x * w, c.y + d.y * r0 + n.y * w),
                             ImVec2(c.x + d.x * r1 + n.x * w, c.y + d.y * r1 + n.y * w),
                             ImVec2(c.x + d.x * r1 - n.x * w, c.y + d.y * r1 - n.y * w),
                             ImVec2(c.x + d.x * r0 - n.x * w, c.y + d.y * r0 - n.y * w), col);
        }
        // The stroke covers radii 0.17 to 0.31, so the teeth, which begin at 0.26, are rooted
        // inside it.
        l->AddCircle(c, q.d(0.24f), col, 0, q.d(0.14f));
        break;
    case Sprite::video:
        l->AddRectFilled(q.p(0.06f, 0.26f), q.p(0.66f, 0.74f), col, q.d(0.07f));
        l->AddTriangleFilled(q.p(0.64f, 0.5f), q.p(0.94f, 0.26f), q.p(0.94f, 0.74f), col);
        break;
    default:  // shapes are painted by the caller; an unknown value shows as a plain box
        l->AddRectFilled(q.p(0.0f, 0.0f), q.p(1.0f, 1.0f), col);
        break;
    }
}

}  // namespace

void paint_sprite(ImDrawList* l, Sprite sprite, ImVec2 min, ImVec2 max, ImU32 col) {
    const float w = max.x - min.x, h = max.y - min.y;
    if (w <= 0.0f || h <= 0.0f || (col & IM_COL32_A_MASK) == 0) return;
    const float side = std::min(w, h);
    const ImVec2 c((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    switch (sprite) {
    case Sprite::rect:
        l->AddRectFilled(min, max, col);
        return;
    case Sprite::rounded:
        // A quarter of the shorter side, up to 24: a side of 40 gives 10, and from 96 on the
        // corners stop growing.
        l->AddRectFilled(min, max, col, std::min(side * 0.25f, 24.0f));
        return;
    case Sprite::circle:
        l->AddCircleFilled(c, side * 0.5f, col);
        return;
    case Sprite::ring: {
        const float t = ring_thickness(side);
        // A stroke is centred on its radius, so half the thickness comes off to keep the ring in
        // its box: side 100 gives thickness 18, radius 41 and an outer edge at 50.
        l->AddCircle(c, side * 0.5f - t * 0.5f, col, 0, t);
        return;
    }
    default:
        paint_icon(l, sprite, Square{ImVec2(c.x - side * 0.5f, c.y - side * 0.5f), side}, col);
    }
}

void paint_radial(ImDrawList* l, Sprite sprite, ImVec2 min, ImVec2 max, ImU32 col, float amount) {
    const float w = max.x - min.x, h = max.y - min.y;
    if (w <= 0.0f || h <= 0.0f || amount <= 0.0f || (col & IM_COL32_A_MASK) == 0) return;
    if (amount >= 1.0f) {
        paint_sprite(l, sprite, min, max, col);
        return;
    }
    const float side = std::min(w, h);
    const ImVec2 c((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    // An amount of 0.25 ends at angle 0, which points right, a quarter turn clockwise from the
    // top.
    const float a1 = k_top + amount * 2.0f * k_pi;
    if (sprite == Sprite::ring) {
        const float t = ring_thickness(side);
        l->PathArcTo(c, side * 0.5f - t * 0.5f, k_top, a1);
        l->PathStroke(col, 0, t);
        return;
    }
    if (sprite == Sprite::circle) {
        pie(l, c, side * 0.5f, k_top, a1, col);
        return;
    }
    // Boxes and icons: a pie over the whole box, cut to the box.
    l->PushClipRect(min, max, true);
    // Half the diagonal reaches the corners, where a smaller radius would leave them empty: a box
    // of 60 by 80 needs 50.
    pie(l, c, std::sqrt(w * w + h * h) * 0.5f, k_top, a1, col);
    // Pairs with the push above; without it, later drawing in this list would stay cut to this
    // box.
    l->PopClipRect();
}

}  // namespace engine::ui
