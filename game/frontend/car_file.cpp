// Car files are read through the content loader, which caches them for the level scene as well.
#include "game/frontend/car_file.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/io/content_loader.h"
#include "packages/vehicle/vehicle_params.h"

namespace game {

namespace {

float bar(float value, float empty, float full) { return std::clamp((value - empty) / (full - empty), 0.0f, 1.0f); }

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
        if (const auto it = doc->find("name"); it != doc->end() && it->is_string()) info.name = it->get<std::string>();
        if (const auto it = doc->find("price"); it != doc->end() && it->is_number_integer()) info.price = it->get<int>();
        static const nlohmann::json no_params = nlohmann::json::object();
        const auto p = doc->find("params");
        const nlohmann::json& params = p != doc->end() && p->is_object() ? *p : no_params;
        const pkg::vehicle::VehicleParams defaults;
        info.speed = bar(number_or(params, "max_speed_kmh", defaults.max_speed_kmh), k_card_speed_min_kmh,
                         k_card_speed_max_kmh);
        info.handling = bar(number_or(params, "friction_slip", defaults.friction_slip), k_card_grip_min, k_card_grip_max);
        info.nitrous = bar(number_or(params, "nitro_factor", defaults.nitro_factor), k_card_nitro_min, k_card_nitro_max);
        const float mass = number_or(params, "mass", defaults.mass);
        const float force = number_or(params, "engine_force", defaults.engine_force);
        info.acceleration = mass > 0.0f ? bar(force / mass, k_card_accel_min, k_card_accel_max) : 0.0f;
        info.weight = bar(mass, k_card_weight_min_kg, k_card_weight_max_kg);
        return info;
    } catch (const engine::io::ContentError& e) {
        spdlog::error("showroom: {}", e.what());
    } catch (const nlohmann::json::exception& e) {
        spdlog::error("{}.json: {}", file, e.what());
    }
    return std::nullopt;
}

}  // namespace game
