// What the UI shows, listed by object path, for the scenario state dump and tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {
class Engine;
}

namespace engine::ui {

template <class V>
using PathValues = std::vector<std::pair<std::string, V>>;

// Objects active in the scene only, in creation order. A second component of a kind on one object
// is listed as "<path>#2".
PathValues<std::string> list_texts(const Engine& engine);
PathValues<float> list_slider_values(const Engine& engine);
// Images with a fill method, or filled short of 1 (what bars, timers and loading rings show).
PathValues<float> list_fill_amounts(const Engine& engine);
PathValues<bool> list_button_flags(const Engine& engine);

// {"texts": {path: text}, "sliders": {path: value}, "fills": {path: amount}, "buttons": {path: interactable}}
nlohmann::json ui_state_json(const Engine& engine);

}  // namespace engine::ui
