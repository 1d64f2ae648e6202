// UI listings for the state dump.
#include "engine/ui/ui_state.h"

#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace engine::ui {

namespace {

// T and V are named by the caller, while the two callables are deduced: keep decides whether a
// component is listed, get reads its value.
template <class T, class V, class Get, class Keep>
PathValues<V> list(const Engine& engine, Get get, Keep keep) {
    PathValues<V> out;
    std::unordered_map<const Object*, int> seen;
    for (T* c : engine.find_components<T>()) {
        // Filtering comes before counting, so a skipped component uses up no number and the first
        // one kept has the bare path.
        if (!keep(*c)) continue;
        // A new map entry starts at 0, so the first component of an object counts as 1.
        const int n = ++seen[&c->object()];
        out.emplace_back(n == 1 ? c->object().path() : c->object().path() + "#" + std::to_string(n), get(*c));
    }
    return out;
}

template <class V>
nlohmann::json to_json(const PathValues<V>& values) {
    // Starting from an explicit object makes an empty list come out as {} instead of null.
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [path, v] : values) out[path] = v;
    return out;
}

constexpr auto k_all = [](const auto&) { return true; };

}  // namespace

PathValues<std::string> list_texts(const Engine& engine) {
    return list<Text, std::string>(engine, [](const Text& t) { return t.text; }, k_all);
}

PathValues<float> list_slider_values(const Engine& engine) {
    return list<Slider, float>(engine, [](const Slider& s) { return s.value(); }, k_all);
}

PathValues<float> list_fill_amounts(const Engine& engine) {
    return list<Image, float>(
        engine, [](const Image& i) { return i.fill_amount(); },
        [](const Image& i) { return i.fill_method != FillMethod::none || i.fill_amount() < 1.0f; });
}

// Reports the interactable field as it stands, without consulting is_interactable().
PathValues<bool> list_button_flags(const Engine& engine) {
    return list<Button, bool>(engine, [](const Button& b) { return b.interactable; }, k_all);
}

nlohmann::json ui_state_json(const Engine& engine) {
    // The JSON library turns a braced list of pairs that each start with a string into an object,
    // not an array.
    return {{"texts", to_json(list_texts(engine))},
            {"sliders", to_json(list_slider_values(engine))},
            {"fills", to_json(list_fill_amounts(engine))},
            {"buttons", to_json(list_button_flags(engine))}};
}

}  // namespace engine::ui
