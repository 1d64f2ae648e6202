// Car files are read through the content loader, which caches them for the level scene as well.
#include "game/frontend/car_file.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/io/content_loader.h"
#include "packages/vehicle/car_file.h"
#include "packages/vehicle/vehicle_params.h"

namespace game {

namespace {

// Turns a car's JSON file into the figures for the showroom card. The driving package supplies
// four of the bars, while nitrous is read straight from the params object and scaled linearly to
// 0..1 here. Failures are logged and end in an empty optional.
float bar(float value, float empty, float full) { return std::clamp((value - empty) / (full - empty), 0.0f, 1.0f); }

// A value of another type, such as a number written as a string, counts as absent and gives the
// fallback.
float number_or(const nlohmann::json& params, const char* key, float fallback) {
    const auto it = params.find(key);
    return it != params.end() && it->is_number() ? it->get<float>() : fallback;
}

}  // namespace

std::optional<CarFileInfo> read_car_file(const engine::Engine& engine, const std::string& car) {
    auto* loader = engine.service<engine::io::ContentLoader>();
    if (!loader) {
        spdlog::error("showroom: no content loader to read car \"{}\"", car);
        return std::nullopt;
    }
    const std::string file = "cars/" + car;
    try {
        const auto doc = loader->read(file);
        if (!doc->is_object()) {
            spdlog::error("{}.json: a car file is a JSON object", file);
            return std::nullopt;
        }
        CarFileInfo info;
        // Name and price are optional: a missing or mistyped one keeps its default. A price
        // written as 1500.0 is not an integer in JSON terms, so it stays 0.
        if (const auto it = doc->find("name"); it != doc->end() && it->is_string()) info.name = it->get<std::string>();
        if (const auto it = doc->find("price"); it != doc->end() && it->is_number_integer()) info.price = it->get<int>();
        // The driving package's read-out of the same parameters the level's car drives with.
        const pkg::vehicle::CarStats stats = pkg::vehicle::car_stats(pkg::vehicle::parse_car_file(*doc, file).params);
        info.speed = stats.top_speed;
        info.acceleration = stats.acceleration;
        info.handling = stats.handling;
        info.weight = stats.weight;
        // Stands in when "params" is absent or not an object, so the lookup below finds nothing
        // and uses the model's default.
        static const nlohmann::json no_params = nlohmann::json::object();
        const auto p = doc->find("params");
        const nlohmann::json& params = p != doc->end() && p->is_object() ? *p : no_params;
        const pkg::vehicle::VehicleParams defaults;
        // With the 1 to 2 scale, a factor of 1.5 gives (1.5 - 1) / (2 - 1) = 0.5, and 2.5 is
        // clamped to a full bar.
        info.nitrous = bar(number_or(params, "nitro_factor", defaults.nitro_factor), k_card_nitro_min, k_card_nitro_max);
        return info;
    } catch (const pkg::vehicle::CarFileError& e) {
        spdlog::error("showroom: {}", e.what());
    } catch (const engine::io::ContentError& e) {
        spdlog::error("showroom: {}", e.what());
    } catch (const nlohmann::json::exception& e) {
        spdlog::error("{}.json: {}", file, e.what());
    }
    // Reached only after a caught exception. The info is local to the try block, so a half-filled
    // one never gets out.
    return std::nullopt;
}

}  // namespace game
