// A small UI scene builder for the UI tests: canvases, boxes, buttons and a recorder to bind to.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/back_action.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/register.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace uitest {

using engine::Vec2;

// What content binds handlers to: it writes down every call it gets.
class Recorder : public engine::Component {
public:
    std::vector<std::string> calls;
    void clicked() { calls.push_back("clicked"); }
    void got_int(int v) { calls.push_back("int " + std::to_string(v)); }
    void got_float(float v) { calls.push_back("float " + std::to_string(v)); }
};

class UiScene : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ui::register_ui_types(engine.types());
        engine.types()
            .add<Recorder>("Recorder")
            .method("clicked", &Recorder::clicked)
            .method("got_int", &Recorder::got_int)
            .method("got_float", &Recorder::got_float);
        ui.set_screen_size({1280.0f, 720.0f});
    }

    engine::Object& canvas(const std::string& name, int sort_order = 0) {
        auto& o = engine.create_object(name);
        o.add_component<engine::ui::Canvas>().sort_order = sort_order;
        return o;
    }
    // A box placed by its centre and size in canvas units (bottom-left origin, y up).
    engine::Object& box(engine::Object& parent, const std::string& name, Vec2 centre, Vec2 size,
                        bool with_image = true) {
        auto& o = engine.create_object(name, &parent);
        auto& r = o.add_component<engine::ui::Rect>();
        r.anchor_min = r.anchor_max = Vec2(0.0f);
        r.anchored_position = centre;
        r.size = size;
        if (with_image) o.add_component<engine::ui::Image>();
        return o;
    }
    engine::ui::Button& button(engine::Object& parent, const std::string& name, Vec2 centre,
                               Vec2 size = {100.0f, 50.0f}) {
        return box(parent, name, centre, size).add_component<engine::ui::Button>();
    }
    // The same point in screen pixels (top-left origin) at the 1280x720 reference screen.
    static Vec2 px(Vec2 canvas_point) { return {canvas_point.x, 720.0f - canvas_point.y}; }

    void tap(Vec2 canvas_point) {
        ui.update(engine, {px(canvas_point), true, true, false}, {});
        ui.update(engine, {px(canvas_point), false, false, true}, {});
    }
    void nav(engine::ui::NavFrame n) { ui.update(engine, {}, n); }

    // Reflection with a context, as the content loader fills fields.
    void read_field(engine::Component& c, const std::string& field, const engine::Json& value) {
        engine::FieldContext ctx;
        ctx.self = &c.object();
        ctx.types = &engine.types();
        ctx.resolve = [&](std::string_view path) -> engine::Object* {
            if (!path.empty() && path.front() == '/') return engine.find_by_path(path);
            return c.object().find_descendant(path);
        };
        const auto* type = engine.types().type_of(c);
        ASSERT_NE(type, nullptr);
        const auto* f = type->find_field(field);
        ASSERT_NE(f, nullptr) << field;
        f->read(static_cast<engine::Component*>(&c), value, ctx);
    }
    engine::Engine engine;
    engine::ui::UiSystem ui;
};

}  // namespace uitest
