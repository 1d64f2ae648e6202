// Particle settings: reading them from content, curves over a particle's life, and the presets.
#include "engine/fx/particle_settings.h"

#include <algorithm>
#include <map>

namespace engine::fx {

// Reads particle settings from JSON, writes them back, and samples their curves over a particle's
// life. The describe methods tie JSON keys to members, and the codec at the end reads and writes
// through those tables. Reading starts from the current value or a named preset, lays the given
// keys over it and checks the merged result before storing it. The presets live in one table,
// built on first use and read-only afterwards.
void Burst::describe(RecordBuilder<Burst>& b) { b.field("time", &Burst::time).field("count", &Burst::count); }

void ColourKey::describe(RecordBuilder<ColourKey>& b) {
    b.field("time", &ColourKey::time).field("colour", &ColourKey::colour);
}

// The preset name is not among these fields: the codec's read takes it out of the JSON before
// using this table, and its write adds it back.
void ParticleSettings::describe(RecordBuilder<ParticleSettings>& b) {
    b.field("looping", &ParticleSettings::looping)
        .field("duration", &ParticleSettings::duration)
        .field("emission_rate", &ParticleSettings::emission_rate)
        .field("bursts", &ParticleSettings::bursts)
        .field("lifetime", &ParticleSettings::lifetime)
        .field("start_speed", &ParticleSettings::start_speed)
        .field("start_size", &ParticleSettings::start_size)
        .field("start_colour", &ParticleSettings::start_colour)
        .field("size_over_life", &ParticleSettings::size_over_life)
        .field("colour_over_life", &ParticleSettings::colour_over_life)
        .field("gravity", &ParticleSettings::gravity)
        .field("shape", &ParticleSettings::shape)
        .field("radius", &ParticleSettings::radius)
        .field("cone_angle", &ParticleSettings::cone_angle)
        .field("world_space", &ParticleSettings::world_space)
        .field("max_particles", &ParticleSettings::max_particles)
        .field("spin", &ParticleSettings::spin);
}

// Piecewise linear over keys whose x is the point in life and y the factor. Keys must be in
// ascending x, since nothing here sorts them. Life outside the keys takes the nearest end's value,
// and an empty curve gives 1. With keys (0, 0.6) and (1, 2.5), life 0.5 gives 1.55.
float ParticleSettings::size_factor(float life) const {
    if (size_over_life.empty()) return 1.0f;
    if (life <= size_over_life.front().x) return size_over_life.front().y;
    for (size_t i = 1; i < size_over_life.size(); ++i) {
        const Vec2& a = size_over_life[i - 1];
        const Vec2& b = size_over_life[i];
        // The first key at or beyond life closes the segment. Two keys with the same x make a
        // jump: at that x the earlier one counts, just past it the later one.
        if (life <= b.x) return b.x > a.x ? engine::lerp(a.y, b.y, (life - a.x) / (b.x - a.x)) : b.y;
    }
    return size_over_life.back().y;
}

// Follows the same scheme as size_factor, with the curve's colour multiplied into start_colour;
// without a curve start_colour is returned as it is.
Vec4 ParticleSettings::colour_at(float life) const {
    if (colour_over_life.empty()) return start_colour;
    // Starts at the last key, so a life beyond it needs no case of its own: the loop then finds no
    // segment and leaves c alone.
    Vec4 c = colour_over_life.back().colour;
    if (life <= colour_over_life.front().time) {
        c = colour_over_life.front().colour;
    } else {
        for (size_t i = 1; i < colour_over_life.size(); ++i) {
            const ColourKey& a = colour_over_life[i - 1];
            const ColourKey& b = colour_over_life[i];
            if (life <= b.time) {
                // For the fire preset at life 0.2, between keys at 0 and 0.4, f is 0.5 and c
                // becomes (1, 0.675, 0.25, 0.95).
                const float f = b.time > a.time ? (life - a.time) / (b.time - a.time) : 1.0f;
                c = a.colour + (b.colour - a.colour) * f;
                break;
            }
        }
    }
    return start_colour * c;
}

namespace {

// Whatever tune leaves alone keeps the struct's default, so changing a default in ParticleSettings
// also changes the presets that do not set that member.
ParticleSettings make(std::string name, auto&& tune) {
    ParticleSettings s;
    s.preset = std::move(name);
    tune(s);
    return s;
}

// The table is never changed after it is built, so pointers into it stay valid while the program
// runs. std::less<> lets find take a string_view without building a string.
const std::map<std::string, ParticleSettings, std::less<>>& presets() {
    static const std::map<std::string, ParticleSettings, std::less<>> all = [] {
        std::map<std::string, ParticleSettings, std::less<>> m;
        auto add = [&](ParticleSettings s) {
            // Copied, not moved, because the stored settings must keep their own preset name for
            // the codec to write out.
            auto name = s.preset;
            m.emplace(std::move(name), std::move(s));
        };
        // The last colour key has a fourth component of 0, as in every preset here, so colour_at
        // brings it down to 0 by the end of life.
        add(make("fire", [](ParticleSettings& s) {
            s.emission_rate = 40.0f;
            s.lifetime = 0.9f;
            s.start_speed = 1.8f;
            s.start_size = 0.7f;
            s.shape = EmitterShape::Cone;
            s.radius = 0.3f;
            s.cone_angle = 12.0f;
            s.gravity = -0.15f;
            s.size_over_life = {{0.0f, 1.0f}, {1.0f, 0.3f}};
            s.colour_over_life = {{0.0f, {1.0f, 0.9f, 0.4f, 1.0f}},
                                  {0.4f, {1.0f, 0.45f, 0.1f, 0.9f}},
                                  {1.0f, {0.6f, 0.1f, 0.05f, 0.0f}}};
            s.world_space = true;
        }));
        // Shape and radius are not set and stay at the struct's defaults. The size factor grows
        // over life, from 0.6 to 2.5, where fire's shrinks.
        add(make("smoke", [](ParticleSettings& s) {
            s.emission_rate = 8.0f;
            s.lifetime = 3.5f;
            s.start_speed = 1.0f;
            s.start_size = 0.8f;
            s.cone_angle = 20.0f;
            s.gravity = -0.03f;
            s.spin = 30.0f;
            s.size_over_life = {{0.0f, 0.6f}, {1.0f, 2.5f}};
            s.colour_over_life = {{0.0f, {0.35f, 0.35f, 0.35f, 0.7f}}, {1.0f, {0.55f, 0.55f, 0.55f, 0.0f}}};
            s.world_space = true;
        }));
        // There is no size curve, so size_factor stays at 1 for the whole life.
        add(make("sparks", [](ParticleSettings& s) {
            s.emission_rate = 50.0f;
            s.lifetime = 0.6f;
            s.start_speed = 6.0f;
            s.start_size = 0.08f;
            s.shape = EmitterShape::Sphere;
            s.radius = 0.1f;
            s.gravity = 1.0f;
            s.colour_over_life = {{0.0f, {1.0f, 0.95f, 0.6f, 1.0f}}, {1.0f, {1.0f, 0.4f, 0.0f, 0.0f}}};
            s.world_space = true;
        }));
        // With a rate of 0, the bursts are the only emission configured: 80 and 30, together 110.
        // The size curve rises fastest early on: at life 0.15 the factor is already 1.05, halfway
        // from 0.5 to 1.6.
        add(make("blast", [](ParticleSettings& s) {
            s.looping = false;
            s.duration = 1.0f;
            s.emission_rate = 0.0f;
            s.bursts = {{0.0f, 80}, {0.1f, 30}};
            s.lifetime = 1.2f;
            s.start_speed = 9.0f;
            s.start_size = 1.2f;
            s.shape = EmitterShape::Sphere;
            s.radius = 0.5f;
            s.gravity = 0.2f;
            s.spin = 90.0f;
            s.size_over_life = {{0.0f, 0.5f}, {0.3f, 1.6f}, {1.0f, 2.2f}};
            s.colour_over_life = {{0.0f, {1.0f, 0.9f, 0.5f, 1.0f}},
                                  {0.3f, {1.0f, 0.35f, 0.05f, 0.9f}},
                                  {1.0f, {0.15f, 0.12f, 0.1f, 0.0f}}};
            s.world_space = true;
        }));
        add(make("splash", [](ParticleSettings& s) {
            s.looping = false;
            s.duration = 0.5f;
            s.emission_rate = 0.0f;
            s.bursts = {{0.0f, 50}};
            s.lifetime = 1.1f;
            s.start_speed = 5.5f;
            s.start_size = 0.25f;
            s.shape = EmitterShape::Cone;
            s.radius = 0.6f;
            s.cone_angle = 35.0f;
            s.gravity = 1.0f;
            s.colour_over_life = {{0.0f, {0.8f, 0.9f, 1.0f, 0.9f}}, {1.0f, {0.6f, 0.75f, 1.0f, 0.0f}}};
            s.world_space = true;
        }));
        // Looping is left at the struct's default, unlike in blast and splash, and a burst is
        // combined with a steady rate. The fourth colour component holds at 1 until life 0.66 and
        // only then falls, reaching 0.5 at 0.83.
        add(make("confetti", [](ParticleSettings& s) {
            s.duration = 3.0f;
            s.emission_rate = 25.0f;
            s.bursts = {{0.0f, 60}};
            s.lifetime = 4.0f;
            s.start_speed = 7.0f;
            s.start_size = 0.15f;
            s.shape = EmitterShape::Cone;
            s.cone_angle = 30.0f;
            s.gravity = 0.25f;
            s.spin = 360.0f;
            s.colour_over_life = {{0.0f, {1.0f, 0.3f, 0.4f, 1.0f}},
                                  {0.33f, {1.0f, 0.9f, 0.2f, 1.0f}},
                                  {0.66f, {0.3f, 0.6f, 1.0f, 1.0f}},
                                  {1.0f, {0.4f, 1.0f, 0.5f, 0.0f}}};
            s.world_space = true;
        }));
        // The factor runs from 1 to 0.1, so at half life it is 0.55. Gravity is left at the
        // struct's default.
        add(make("boost", [](ParticleSettings& s) {
            s.emission_rate = 70.0f;
            s.lifetime = 0.35f;
            s.start_speed = 4.0f;
            s.start_size = 0.35f;
            s.shape = EmitterShape::Cone;
            s.radius = 0.15f;
            s.cone_angle = 6.0f;
            s.size_over_life = {{0.0f, 1.0f}, {1.0f, 0.1f}};
            s.colour_over_life = {{0.0f, {0.7f, 0.9f, 1.0f, 1.0f}}, {1.0f, {0.2f, 0.4f, 1.0f, 0.0f}}};
            s.world_space = true;
        }));
        return m;
    }();
    return all;
}

}  // namespace

// The match is exact, including case, and an unknown name gives null. The result points into the
// shared table, so a caller that wants to alter the settings copies them first, as the codec does.
const ParticleSettings* particle_preset(std::string_view name) {
    const auto& all = presets();
    auto it = all.find(name);
    return it == all.end() ? nullptr : &it->second;
}

std::vector<std::string> particle_preset_names() {
    std::vector<std::string> out;
    // The map is ordered, so the names come out alphabetically, from "blast" to "splash", also in
    // the codec's error message.
    for (const auto& [name, s] : presets()) out.push_back(name);
    return out;
}

}  // namespace engine::fx

namespace engine {

void FieldCodec<fx::ParticleSettings>::read(fx::ParticleSettings& v, const Json& j, FieldContext& ctx) {
    if (!j.is_object()) {
        // Named by kind, with a short value only for a scalar: a list in a content file may be
        // as long and deep as the file allows.
        const std::string found = j.is_array() ? std::string("a list") : j.dump().substr(0, 80);
        throw FieldError("expected an object of particle settings, found " + found);
    }
    // Work goes on in a copy, so a throw anywhere below leaves v as it was. Without a "preset"
    // key, members the JSON does not name keep the values they had in v.
    fx::ParticleSettings out = v;
    // A copy too, because "preset" has to be erased before the general reader sees the object, and
    // j is const.
    Json rest = j;
    if (auto it = rest.find("preset"); it != rest.end()) {
        if (!it->is_string()) throw FieldError("preset: expected a preset name");
        const std::string name = it->get<std::string>();
        const fx::ParticleSettings* p = fx::particle_preset(name);
        if (!p) {
            std::string known;
            for (const auto& n : fx::particle_preset_names()) known += (known.empty() ? "" : ", ") + n;
            throw FieldError("preset: unknown preset \"" + name + "\" (one of: " + known + ")");
        }
        // Replaces everything taken from v, not just the members that the preset tunes. The
        // remaining keys then go on top: "preset": "fire" with "lifetime": 2 gives fire with a
        // lifetime of 2 and its other values unchanged.
        out = *p;
        rest.erase(it);
    }
    detail::read_record_fields(RecordType<fx::ParticleSettings>::fields(), &out, rest, ctx, label());
    // The limits are checked on the merged result, so they also cover values that came from v or
    // the preset.
    if (out.duration <= 0.0f) throw FieldError("duration: must be above 0");
    if (out.lifetime <= 0.0f) throw FieldError("lifetime: must be above 0");
    if (out.emission_rate < 0.0f) throw FieldError("emission_rate: must be 0 or more");
    if (out.max_particles < 0) throw FieldError("max_particles: must be 0 or more");
    for (size_t i = 0; i < out.bursts.size(); ++i)
        if (out.bursts[i].count < 0 || out.bursts[i].time < 0.0f)
            throw FieldError("bursts: element " + std::to_string(i) + ": time and count must be 0 or more");
    v = std::move(out);
}

Json FieldCodec<fx::ParticleSettings>::write(const fx::ParticleSettings& v) {
    Json out = detail::write_record_fields(RecordType<fx::ParticleSettings>::fields(), &v);
    // An empty name is left out, since read would look it up, find no such preset and throw. When
    // a name is present, read applies that preset first and the written fields override it.
    if (!v.preset.empty()) out["preset"] = v.preset;
    return out;
}

}  // namespace engine
