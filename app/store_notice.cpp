// The player's notice that saving fails, its log line and journal entry, and the toast window runs show.
#include "app/store_notice.h"

#include <memory>

#include <spdlog/spdlog.h>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/store/settings_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"

namespace app {

namespace {

constexpr const char* k_host_name = "[store notice]";
constexpr const char* k_toast_name = "[store notice toast]";

// Holds the notice on an inactive object kept across loads, so that it lasts as long as the
// engine's objects do and goes before the store does.
class StoreNoticeHost : public engine::Component {
public:
    std::unique_ptr<StoreNotice> notice;
};

}  // namespace

StoreNotice::StoreNotice(engine::Engine& engine, engine::SettingsStore& store) : engine_(engine), store_(store) {
    const auto& report = store_.open_report();
    if (report.read_only)
        spdlog::warn("store: {} was read but cannot be written for now ({}); progress shows and saving is retried",
                     store_.path().string(), report.reason);
    engine_.add_subsystem(*this);
    poll();
}

// The toast is an object kept across loads: it goes with the engine's other objects.
StoreNotice::~StoreNotice() { engine_.remove_subsystem(*this); }

void StoreNotice::frame_end(engine::Engine& e) {
    const double now = e.time().unscaled_time;
    if (hide_at_ >= 0.0 && now >= hide_at_) {
        hide_at_ = -1.0;
        if (engine::Object* toast = toast_.get()) toast->set_active(false);
    }
    if (now >= next_poll_) poll();
}

void StoreNotice::scene_loaded(engine::Engine&) { poll(); }

void StoreNotice::poll() {
    next_poll_ = engine_.time().unscaled_time + k_poll_seconds;
    const std::string text = store_.take_write_notice();
    if (!text.empty()) {
        show(text);
    } else if (!store_.write_failure().empty() && store_.retry_saving()) {
        spdlog::info("store: saving works again");
    }
}

void StoreNotice::show(const std::string& text) {
    spdlog::warn("store: {}", text);
    engine_.journal().record("store", "write_failure", {{"message", text}, {"reason", store_.write_failure()}},
                             engine_.time().time);
    if (engine_.headless()) return;

    engine::Object* toast = toast_.get();
    if (!toast) {
        // A canvas above every other, a dark strip along the top edge and the text on it; nothing
        // in it is a raycast target, so play goes on under it.
        engine::Object& root = engine_.create_object(k_toast_name);
        root.add_component<engine::ui::Canvas>().sort_order = 30000;
        engine::Object& box = engine_.create_object("Box", &root);
        auto& rect = box.add_component<engine::ui::Rect>();
        rect.anchor_min = {0.1f, 1.0f};
        rect.anchor_max = {0.9f, 1.0f};
        rect.pivot = {0.5f, 1.0f};
        rect.anchored_position = {0.0f, -16.0f};
        rect.size = {0.0f, 84.0f};
        auto& image = box.add_component<engine::ui::Image>();
        image.colour = {0.05f, 0.05f, 0.08f, 0.85f};
        image.raycast_target = false;
        engine::Object& label = engine_.create_object("Text", &box);
        auto& text_rect = label.add_component<engine::ui::Rect>();
        text_rect.anchor_min = {0.0f, 0.0f};
        text_rect.anchor_max = {1.0f, 1.0f};
        text_rect.size = {-32.0f, -16.0f};
        auto& t = label.add_component<engine::ui::Text>();
        t.font_size = 26.0f;
        engine_.keep_across_loads(root);
        toast_ = &root;
        toast = &root;
    }
    if (auto* t = toast->get_component_in_children<engine::ui::Text>(true)) t->set_text(text);
    toast->set_active(true);
    hide_at_ = engine_.time().unscaled_time + k_toast_seconds;
}

std::string StoreNotice::toast_text() const {
    const engine::Object* toast = toast_.get();
    if (!toast || !toast->active_self()) return {};
    const auto* t = toast->get_component_in_children<engine::ui::Text>(true);
    return t ? t->text : std::string();
}

void install_store_notice(engine::Engine& engine, engine::SettingsStore& store) {
    if (engine.find_component<StoreNoticeHost>(true)) return;
    engine::Object& host = engine.create_object(k_host_name);
    // Inactive: queries, state dumps and the frame leave it alone.
    host.set_active(false);
    host.add_component<StoreNoticeHost>().notice = std::make_unique<StoreNotice>(engine, store);
    engine.keep_across_loads(host);
}

}  // namespace app
