// Car files (content/cars/<car>.json): the showroom's name, price and colours and the driving model's
// tuning, read and checked field by field.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "packages/vehicle/vehicle_params.h"

namespace engine::io {
class ContentLoader;
}

namespace pkg::vehicle {

struct CarFile {
    std::string name;
    int price = 0;
    glm::vec4 colour{0.8f, 0.1f, 0.1f, 1.0f};
    glm::vec4 cabin_colour{0.15f, 0.18f, 0.22f, 1.0f};
    VehicleParams params;
};

// What sets one car apart from another, for the showroom: raw figures and each on a 0..1 scale
// (the fixed ranges below, so a car's bar does not move when another car is added; values outside
// are shown empty or full).
struct CarStats {
    float top_speed_kmh = 0.0f;
    float zero_to_100_s = 0.0f;  // estimated from thrust over mass, flat out on the road
    float grip = 0.0f;           // friction_slip
    float mass_kg = 0.0f;

    // 0..1, more is better except for weight, where more is heavier.
    float top_speed = 0.0f;     // 80 .. 170 km/h
    float acceleration = 0.0f;  // 0-100 in 12 s .. 4 s
    float handling = 0.0f;      // friction_slip 2 .. 5
    float weight = 0.0f;        // 800 .. 2000 kg
};
CarStats car_stats(const VehicleParams& params);

// A car file that does not read; the message names the file and the field.
class CarFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A car name is a file name inside content/cars: letters, digits, '_' and '-' only, so content can never
// point the loader outside that folder.
bool is_valid_car_name(const std::string& car);

// Reads a parsed car file. Missing fields keep their defaults; unknown fields and values of the wrong
// type or out of range throw CarFileError naming `file` and the field.
CarFile parse_car_file(const nlohmann::json& j, const std::string& file);

// Reads content/cars/<car>.json through the loader; throws CarFileError (also for a missing or
// unparsable file).
CarFile load_car_file(engine::io::ContentLoader& loader, const std::string& car);

}  // namespace pkg::vehicle
