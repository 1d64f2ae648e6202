// UI drawing through ImGui draw lists, canvases in sort order and each tree parents first.
#include "engine/ui/ui_renderer.h"

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include <imgui.h>

#include "engine/core/engine.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/sprite_painter.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_fonts.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

namespace {

// Turns the laid-out UI elements into ImGui draw calls for one frame. draw builds a fresh layout,
// walks its elements once in order and hands images to draw_image and texts to draw_text, holding
// back the box of a focused selectable until its canvas ends. draw_text joins an optional run-in
// text to its own, splits the result with layout_lines, then places and paints each line. Nothing
// is kept between calls, and the focus step relies on the elements of one canvas standing next to
// each other in the list.
ImU32 to_u32(Vec4 c) {
    c = glm::clamp(c, Vec4(0.0f), Vec4(1.0f));
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.x, c.y, c.z, c.w));
}

ImVec2 im(Vec2 v) { return ImVec2(v.x, v.y); }

struct Line {
    // Both pointers refer into the string given to layout_lines, so that string must outlive the
    // lines.
    const char* begin;
    const char* end;
    float width;
};

// Breaks text at newlines and at the box width (word wrap), trimming the spaces a wrap leaves.
std::vector<Line> layout_lines(const ImFont* font, float px, const std::string& text, float wrap_width) {
    std::vector<Line> out;
    const float scale = px / font->FontSize;
    const char* s = text.data();
    const char* const end = s + text.size();
    // The test includes the end itself, so a text ending in a newline gets a last empty line:
    // "a\n" gives "a" and "".
    while (s <= end) {
        const char* para_end = std::find(s, end, '\n');
        const char* p = s;
        // Runs at least once per paragraph, so a blank line between two newlines still takes up
        // its height.
        do {
            const char* brk = para_end;
            if (wrap_width > 0.0f) {
                // This call wants the font scale, while CalcTextSizeA below wants the size in
                // pixels.
                brk = font->CalcWordWrapPositionA(scale, p, para_end, wrap_width);
                if (brk == p && p < para_end) ++brk;  // a box narrower than one letter still shows it
            }
            const char* e = brk;
            while (e > p && e[-1] == ' ') --e;
            // Measured after the trim, so trailing spaces do not shift centred or right-aligned
            // lines.
            out.push_back(Line{p, e, font->CalcTextSizeA(px, FLT_MAX, 0.0f, p, e).x});
            p = brk;
            while (p < para_end && (*p == ' ' || *p == '\t')) ++p;
        } while (p < para_end);
        s = para_end + 1;
    }
    return out;
}

constexpr float k_locked_label_alpha = 0.45f;

// On a button that cannot be pressed now: the text's object or one of its two nearest parents.
bool on_locked_button(const Object& o) {
    int depth = 0;
    // Depth 0 is the object itself and 2 its grandparent; a disabled selectable does not count as
    // locked.
    for (const Object* p = &o; p && depth < 3; p = p->parent(), ++depth)
        for (const Selectable* s : p->get_components<Selectable>())
            if (s->enabled() && !s->interactable) return true;
    return false;
}

}  // namespace

void UiRenderer::draw(Engine& engine, ImDrawList* list, glm::vec2 screen_px, const UiFonts& fonts) const {
    if (!list) return;
    const UiLayout layout = UiLayout::build(engine, screen_px);
    const auto& elements = layout.elements();
    // Texts set at the start of another text's paragraph are drawn there, not in their own box.
    const UiSystem* ui = engine.service<UiSystem>();
    const float text_scale = ui ? ui->text_scale() : 1.0f;
    // Gathered before the drawing loop because a run-in object may come earlier in the list than
    // the text that refers to it. Only enabled texts in the layout count, so otherwise the run-in
    // object is drawn in its own box.
    std::vector<const Object*> run_ins;
    for (const UiElement& e : elements)
        if (const Text* t = e.object->get_component<Text>(); t && t->enabled() && t->run_in) run_ins.push_back(t->run_in.get());
    const UiBox* focus_box = nullptr;
    UiBox focus_storage;
    for (size_t i = 0; i < elements.size(); ++i) {
        const UiElement& e = elements[i];
        const UiBox box = layout.screen_box(e);
        for (const auto& c : e.object->components()) {
            if (c->is_destroyed() || !c->enabled()) continue;
            if (auto* img = dynamic_cast<const Image*>(c.get())) draw_image(list, *img, box);
            else if (auto* txt = dynamic_cast<const Text*>(c.get())) {
                // Skips only the text component; an image on the same object is still drawn.
                if (std::find(run_ins.begin(), run_ins.end(), e.object) != run_ins.end()) continue;
                // The player's text scale enlarges the letters but not the box, so larger text
                // wraps sooner.
                draw_text(list, *txt, box, layout.canvases()[e.canvas].scale * text_scale, fonts);
            } else if (auto* sel = dynamic_cast<const Selectable*>(c.get()); sel && sel->has_focus()) {
                // Copied because box ends with this iteration, while the highlight may be drawn
                // several elements later.
                focus_storage = box;
                focus_box = &focus_storage;
            }
        }
        // The highlight goes over the whole canvas the focused element is on, so no label hides it.
        const bool canvas_ends = i + 1 == elements.size() || elements[i + 1].canvas != e.canvas;
        if (canvas_ends && focus_box) {
            // The gap, corner radius and thickness follow the canvas scale: at 2 they are 6, 12
            // and 6 pixels; at 0.5 the thickness stops at 2.
            const float pad = 3.0f * layout.canvases()[e.canvas].scale;
            list->AddRect(ImVec2(focus_box->min.x - pad, focus_box->min.y - pad),
                          ImVec2(focus_box->max.x + pad, focus_box->max.y + pad), to_u32(UiSystem::k_focus_colour),
                          2.0f * pad, 0, std::max(2.0f, pad));
            focus_box = nullptr;
        }
    }
}

void UiRenderer::draw_image(ImDrawList* list, const Image& image, const UiBox& box) const {
    const ImU32 col = to_u32(image.draw_colour());
    const float f = image.fill_amount();
    switch (image.fill_method) {
    case FillMethod::none:
        paint_sprite(list, image.sprite, im(box.min), im(box.max), col);
        return;
    case FillMethod::horizontal:
    case FillMethod::vertical: {
        if (f <= 0.0f) return;
        // Clip rather than squash, so a half-filled bar shows half of its shape.
        ImVec2 cmin = im(box.min), cmax = im(box.max);
        // Fills from the left: a box from x 100 to 300 at 0.25 is clipped at 150. The vertical
        // case fills from the bottom up.
        if (image.fill_method == FillMethod::horizontal) cmax.x = box.min.x + box.size().x * f;
        else cmin.y = box.max.y - box.size().y * f;
        // Passing true intersects with the clip already in force, so a fill cannot draw outside
        // it.
        list->PushClipRect(cmin, cmax, true);
        paint_sprite(list, image.sprite, im(box.min), im(box.max), col);
        list->PopClipRect();
        return;
    }
    case FillMethod::radial:
        paint_radial(list, image.sprite, im(box.min), im(box.max), col, f);
        return;
    }
}

void UiRenderer::draw_text(ImDrawList* list, const Text& text, const UiBox& box, float scale,
                           const UiFonts& fonts) const {
    if (text.text.empty() || text.colour.a <= 0.0f) return;
    const float px = text.font_size * scale;
    // Written as a negation so that a NaN size is rejected too.
    if (!(px >= 1.0f)) return;
    const UiFonts::Choice choice = fonts.pick(px);
    // ImGui::GetFont needs a current context, so that is checked first.
    const ImFont* font = choice.font ? choice.font : (ImGui::GetCurrentContext() ? ImGui::GetFont() : nullptr);
    if (!font) return;

    // A run-in text begins the paragraph: its characters keep its own colour and weight.
    const Text* lead = text.run_in ? text.run_in->get_component<Text>() : nullptr;
    if (lead && lead->text.empty()) lead = nullptr;
    const std::string whole = lead ? lead->text + " " + text.text : std::string();
    const std::string& shown = lead ? whole : text.text;
    // Points at the joining space, which therefore takes the main text's style. With no run-in it
    // is the start of the string, leaving every line wholly to the main text.
    const char* const lead_end = lead ? shown.data() + lead->text.size() : shown.data();
    const std::vector<Line> lines = layout_lines(font, px, shown, box.size().x);
    const float line_px = px * std::clamp(text.line_height, 0.5f, 3.0f);
    if (lines.empty()) return;
    // The last line counts its letter size rather than its spacing: three lines at 20 px with line
    // height 1.5 make 30 * 2 + 20 = 80.
    const float height = line_px * static_cast<float>(lines.size() - 1) + px;
    float y = box.min.y;
    if (text.v_align == VAlign::middle) y = box.centre().y - height * 0.5f;
    else if (text.v_align == VAlign::bottom) y = box.max.y - height;

    // The label of a locked button fades with it, so "not now" reads at a glance.
    const float fade = on_locked_button(text.object()) ? k_locked_label_alpha : 1.0f;
    const ImU32 col = to_u32(Vec4(Vec3(text.colour), text.colour.a * fade));
    const ImU32 outline_col = to_u32(Vec4(Vec3(text.outline_colour), text.outline_colour.a * fade));
    const float ow = std::max(1.0f, text.outline_width * scale);
    // Bold is made by drawing the text again slightly to the right: 1.4 px at size 40, and never
    // under 1 px.
    const float bold_dx = text.bold ? std::max(1.0f, px * 0.035f) : 0.0f;
    static constexpr float k_dirs[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

    const ImU32 lead_col = lead ? to_u32(Vec4(Vec3(lead->colour), lead->colour.a * fade)) : col;
    const float lead_bold_dx = lead && lead->bold ? std::max(1.0f, px * 0.035f) : 0.0f;
    for (const Line& line : lines) {
        float x = box.min.x;
        const float w = line.width + std::max(bold_dx, lead_bold_dx);
        if (text.h_align == HAlign::centre) x = box.centre().x - w * 0.5f;
        else if (text.h_align == HAlign::right) x = box.max.x - w;
        // The part of the line that belongs to the run-in text, then the rest.
        const char* split = std::clamp(lead_end, line.begin, line.end);
        const float split_x = split > line.begin ? font->CalcTextSizeA(px, FLT_MAX, 0.0f, line.begin, split).x : 0.0f;
        auto put_run = [&](float ax, float dy, ImU32 c, const char* b, const char* e, float bdx) {
            if (b >= e) return;
            list->AddText(font, px, ImVec2(ax, y + dy), c, b, e);
            if (bdx > 0.0f) list->AddText(font, px, ImVec2(ax + bdx, y + dy), c, b, e);
        };
        auto put = [&](float dx, float dy, bool outline_pass) {
            put_run(x + dx, dy, outline_pass ? outline_col : lead_col, line.begin, split, lead_bold_dx);
            put_run(x + dx + split_x, dy, outline_pass ? outline_col : col, split, line.end, bold_dx);
        };
        if (text.outline)
            for (const auto& d : k_dirs) put(d[0] * ow, d[1] * ow, true);
        // The fill comes after the eight outline copies, which would otherwise cover the letters.
        put(0.0f, 0.0f, false);
        y += line_px;
    }
}

}  // namespace engine::ui
