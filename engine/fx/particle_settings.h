// What a particle system emits and how its particles move and age, and the named presets (content).
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/reflection.h"

namespace engine::fx {

// Point: from the emitter in every direction. Sphere: from inside `radius`, outwards. Cone: from a
// disc of `radius` along the emitter's local up axis, spread by `cone_angle` degrees.
enum class EmitterShape { Point, Sphere, Cone };

struct Burst {
    float time = 0.0f;  // seconds into the emission cycle
    int count = 0;
    static void describe(RecordBuilder<Burst>& b);
};

struct ColourKey {
    float time = 0.0f;  // 0 at birth, 1 at death
    Vec4 colour{1.0f};
    static void describe(RecordBuilder<ColourKey>& b);
};

struct ParticleSettings {
    std::string preset;  // the preset these settings started from, empty for none
    bool looping = true;
    float duration = 5.0f;        // one emission cycle, seconds
    float emission_rate = 10.0f;  // particles per second
    std::vector<Burst> bursts;
    float lifetime = 5.0f;
    float start_speed = 5.0f;
    float start_size = 1.0f;
    Vec4 start_colour{1.0f};
    std::vector<Vec4> start_colours;           // each particle is born with one, at random; empty: start_colour
    std::vector<Vec2> size_over_life;          // (life 0..1, size factor); empty: constant
    std::vector<ColourKey> colour_over_life;   // multiplies start_colour; empty: constant
    float gravity = 0.0f;  // multiple of 9.81 m/s² downwards; negative rises
    EmitterShape shape = EmitterShape::Cone;
    float radius = 0.5f;
    float cone_angle = 25.0f;
    bool world_space = false;  // live particles stay where they were born when the emitter moves
    int max_particles = 1000;
    float spin = 0.0f;  // up to this many degrees per second, either way

    static void describe(RecordBuilder<ParticleSettings>& b);

    float size_factor(float life) const;
    // The colour_over_life curve alone, and times start_colour.
    Vec4 life_colour(float life) const;
    Vec4 colour_at(float life) const;
};

// The named presets ("fire", "smoke", "sparks", "blast", "splash", "confetti", "boost" in the
// shipped content) once loaded; null for any other name, and for every name before loading.
const ParticleSettings* particle_preset(std::string_view name);
std::vector<std::string> particle_preset_names();

// Replaces the presets with the "presets" object of `doc` (content/config/particle_presets.json):
// {"presets": {"fire": {"emission_rate": 40, ...}, ...}}, each read as a ParticleSystem's settings
// are, over the defaults. A bad preset is logged naming `source` and the preset, and left out.
// Loading the document already loaded changes nothing, so settings read from it stay valid.
void load_particle_presets(const Json& doc, std::string_view source);
// The same from a file; false (logged, naming the file) when it cannot be read as JSON.
bool load_particle_presets_file(const std::filesystem::path& file);

}  // namespace engine::fx

namespace engine {

template <>
struct EnumNames<fx::EmitterShape> {
    static constexpr std::array<std::string_view, 3> names{"point", "sphere", "cone"};
};

// {"preset": "fire", "emission_rate": 40, ...}: the preset first, then the fields given.
template <>
struct FieldCodec<fx::ParticleSettings> {
    static void read(fx::ParticleSettings& v, const Json& j, FieldContext& ctx);
    static Json write(const fx::ParticleSettings& v);
    static std::string label() { return "particle settings"; }
};

}  // namespace engine
