// Reading a car file: every field checked, an error names the file and the field.
#include "packages/vehicle/car_file.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "engine/io/content_loader.h"

namespace pkg::vehicle {

namespace {

using Json = nlohmann::json;

// Turns a car's JSON into a CarFile and derives the showroom figures from its tuning.
// load_car_file() checks the name, reads the document through the loader and hands it to
// parse_car_file(), which walks the keys, looks tuning fields up in one table and then has the
// finished parameters checked as a whole. The first problem ends the reading with a CarFileError,
// so no half-read car is returned. car_stats() works on the parameters alone and needs no file.
[[noreturn]] void fail(const std::string& file, const std::string& field, const std::string& why) {
    throw CarFileError(file + ": field '" + field + "': " + why);
}

// Accepts whole and fractional numbers but not numeric strings. It checks no range; limits on
// tuning values are left to VehicleParams::check() at the end of parse_car_file().
float read_float(const Json& v, const std::string& file, const std::string& field) {
    if (!v.is_number()) fail(file, field, "expected a number, found " + v.dump());
    const double x = v.get<double>();
    if (!std::isfinite(x)) fail(file, field, "must be finite");
    return static_cast<float>(x);
}

glm::vec4 read_colour(const Json& v, const std::string& file, const std::string& field) {
    if (!v.is_array() || (v.size() != 3 && v.size() != 4))
        fail(file, field, "expected [r, g, b] or [r, g, b, a], found " + v.dump());
    // Starts at ones, so a three-part colour gets alpha 1. The size check above keeps the index
    // within the four components.
    glm::vec4 c(1.0f);
    for (size_t i = 0; i < v.size(); ++i) c[static_cast<int>(i)] = read_float(v[i], file, field);
    return c;
}

// The tuning fields a car file may set, by their names in VehicleParams.
struct ParamField {
    const char* name;
    std::function<void(VehicleParams&, const Json&, const std::string& file, const std::string& field)> read;
};

// Builds the row for a plain numeric field. The lambda holds a pointer to the member, not to a
// particular car's value, so one row serves whichever car is being parsed.
template <class F>
ParamField number(const char* name, F VehicleParams::*member) {
    return {name, [member](VehicleParams& p, const Json& v, const std::string& file, const std::string& field) {
                p.*member = read_float(v, file, field);
            }};
}

// The table is built on the first call and shared from then on; the language makes that first
// build thread-safe. A field without a row is refused as unknown, so a new VehicleParams member
// needs one here before files can set it.
const std::vector<ParamField>& param_fields() {
    static const std::vector<ParamField> fields = {
        number("mass", &VehicleParams::mass),
        {"chassis_half_extents",
         [](VehicleParams& p, const Json& v, const std::string& file, const std::string& field) {
             if (!v.is_array() || v.size() != 3) fail(file, field, "expected [x, y, z], found " + v.dump());
             for (int i = 0; i < 3; ++i)
                 p.chassis_half_extents[i] = read_float(v[static_cast<size_t>(i)], file, field);
         }},
        number("chassis_lift", &VehicleParams::chassis_lift),
        number("engine_force", &VehicleParams::engine_force),
        number("max_speed_kmh", &VehicleParams::max_speed_kmh),
        number("reverse_speed_kmh", &VehicleParams::reverse_speed_kmh),
        number("reverse_force_factor", &VehicleParams::reverse_force_factor),
        number("brake_force", &VehicleParams::brake_force),
        number("coast_brake_force", &VehicleParams::coast_brake_force),
        number("friction_slip", &VehicleParams::friction_slip),
        number("handbrake_grip_factor", &VehicleParams::handbrake_grip_factor),
        number("handbrake_force", &VehicleParams::handbrake_force),
        number("handbrake_lock_factor", &VehicleParams::handbrake_lock_factor),
        number("wheel_radius", &VehicleParams::wheel_radius),
        number("wheel_width", &VehicleParams::wheel_width),
        number("wheel_half_track", &VehicleParams::wheel_half_track),
        number("wheel_half_base", &VehicleParams::wheel_half_base),
        number("wheel_mount_height", &VehicleParams::wheel_mount_height),
        number("suspension_stiffness", &VehicleParams::suspension_stiffness),
        number("suspension_rest_length", &VehicleParams::suspension_rest_length),
        number("suspension_travel", &VehicleParams::suspension_travel),
        number("suspension_compression", &VehicleParams::suspension_compression),
        number("suspension_relaxation", &VehicleParams::suspension_relaxation),
        number("roll_influence", &VehicleParams::roll_influence),
        number("max_steer_deg", &VehicleParams::max_steer_deg),
        number("steer_lock_accel", &VehicleParams::steer_lock_accel),
        number("steer_in_time", &VehicleParams::steer_in_time),
        number("steer_return_time", &VehicleParams::steer_return_time),
        number("downforce", &VehicleParams::downforce),
        number("airborne_gravity", &VehicleParams::airborne_gravity),
        number("tip_damping", &VehicleParams::tip_damping),
        number("tip_rate_limit", &VehicleParams::tip_rate_limit),
        number("tip_throw_speed", &VehicleParams::tip_throw_speed),
        number("nitro_factor", &VehicleParams::nitro_factor),
        number("fuel_capacity", &VehicleParams::fuel_capacity),
        number("fuel_consumption", &VehicleParams::fuel_consumption),
        {"fuel_consumption_on",
         [](VehicleParams& p, const Json& v, const std::string& file, const std::string& field) {
             if (!v.is_boolean()) fail(file, field, "expected true or false, found " + v.dump());
             p.fuel_consumption_on = v.get<bool>();
         }},
    };
    return fields;
}

}  // namespace

bool is_valid_car_name(const std::string& car) {
    if (car.empty() || car.size() > 64) return false;
    for (char c : car) {
        // Plain character ranges, independent of the locale. Neither '.' nor '/' passes, so "../x"
        // fails at its first character.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
        if (!ok) return false;
    }
    return true;
}

CarFile parse_car_file(const Json& j, const std::string& file) {
    if (!j.is_object()) throw CarFileError(file + ": expected an object at the top level");
    CarFile car;
    for (const auto& [key, v] : j.items()) {
        if (key.starts_with('_')) continue;  // notes for the content's authors
        if (key == "name") {
            if (!v.is_string()) fail(file, key, "expected a string, found " + v.dump());
            car.name = v.get<std::string>();
        } else if (key == "price") {
            // A literal such as 12.5 or 12.0 is not an integer to the JSON library. The upper
            // bound is tested in 64 bits, so the cast to int below cannot overflow.
            if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > INT32_MAX)
                fail(file, key, "expected a whole number of coins, found " + v.dump());
            car.price = static_cast<int>(v.get<int64_t>());
        } else if (key == "colour" || key == "cabin_colour") {
            (key == "colour" ? car.colour : car.cabin_colour) = read_colour(v, file, key);
        } else if (key == "params") {
            if (!v.is_object()) fail(file, key, "expected an object, found " + v.dump().substr(0, 80));
            for (const auto& [pkey, pv] : v.items()) {
                if (pkey.starts_with('_')) continue;
                const std::string field = "params." + pkey;
                // Stays null when no row matches, which makes a misspelt field an error instead of
                // a silently ignored setting.
                const ParamField* found = nullptr;
                for (const ParamField& f : param_fields())
                    if (pkey == f.name) found = &f;
                if (!found) fail(file, field, "unknown field");
                found->read(car.params, pv, file, field);
            }
        } else {
            fail(file, key, "unknown field");
        }
    }
    // Runs after the keys are applied, so the check sees file values and defaults together and the
    // order of keys does not matter.
    if (auto error = car.params.check()) {
        // check() names the field first: "max_speed_kmh: -3 must be ..."
        const std::string& e = *error;
        // Splits at the first colon: "mass: must be positive" would give field params.mass and the
        // reason "must be positive". The +2 skips the colon and one space, so check() has to write
        // both. Without a colon the whole text serves as field and reason.
        const auto colon = e.find(':');
        fail(file, "params." + e.substr(0, colon), colon == std::string::npos ? e : e.substr(colon + 2));
    }
    return car;
}

CarFile load_car_file(engine::io::ContentLoader& loader, const std::string& car) {
    const std::string file = "cars/" + car + ".json";
    // Tested before the loader is asked for anything, so a name such as "../x" goes no further.
    if (!is_valid_car_name(car)) throw CarFileError("car '" + car + "': not a car file name (letters, digits, _ and -)");
    std::shared_ptr<const Json> j;
    try {
        j = loader.read("cars/" + car);
    } catch (const std::exception& e) {
        // Loader errors become CarFileError, so callers can catch one type. Parsing stays outside
        // the try, as it throws that type itself.
        throw CarFileError(e.what());
    }
    return parse_car_file(*j, file);
}

CarStats car_stats(const VehicleParams& p) {
    // Maps lo..hi onto 0..1 and clamps: 125 km/h on 80 to 170 gives 0.5.
    auto scale = [](float v, float lo, float hi) { return std::clamp((v - lo) / (hi - lo), 0.0f, 1.0f); };
    CarStats s;
    s.top_speed_kmh = p.max_speed_kmh;
    s.grip = p.friction_slip;
    s.mass_kg = p.mass;
    // Thrust over mass less the car's own rolling: a plain estimate, ranking the cars as the handling
    // table in docs/driving.md measures them.
    const float accel = std::max(0.1f, (p.engine_force - p.coast_brake_force) / p.mass);
    s.zero_to_100_s = (100.0f / 3.6f) / accel;
    s.top_speed = scale(p.max_speed_kmh, 80.0f, 170.0f);
    // Turned round because a shorter time is better: 5.6 s gives 0.8.
    s.acceleration = 1.0f - scale(s.zero_to_100_s, 4.0f, 12.0f);
    s.handling = scale(p.friction_slip, 2.0f, 5.0f);
    s.weight = scale(p.mass, 800.0f, 2000.0f);
    return s;
}

}  // namespace pkg::vehicle
