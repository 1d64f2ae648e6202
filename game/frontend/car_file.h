// What the showroom reads from a car file (content/cars/<car>.json): the name, the price and the
// bars of the properties card, from the same driving parameters the level's car drives with.
#pragma once

#include <optional>
#include <string>

namespace engine {
class Engine;
}

namespace game {

struct CarFileInfo {
    std::string name;
    int price = 0;
    // Card bars, each 0..1.
    float speed = 0.0f;
    float handling = 0.0f;
    float nitrous = 0.0f;
    float acceleration = 0.0f;
    float weight = 0.0f;        // a full bar is a heavy car
};

// Bar scales: the value at an empty bar and at a full one. Values outside are shown empty or full.
// Top speed, acceleration, grip and weight are the driving package's read-out (pkg::vehicle::car_stats).
inline constexpr float k_card_nitro_min = 1.0f, k_card_nitro_max = 2.0f;  // nitro_factor

// `car` as a VehicleController names it ("car0"). Nothing (and a logged error naming the file) when
// the file is missing or malformed; parameters the file leaves out count with the driving model's defaults.
std::optional<CarFileInfo> read_car_file(const engine::Engine& engine, const std::string& car);

}  // namespace game
