// Particle settings: reading them from content, curves over a particle's life, and the presets
// loaded from content/config/particle_presets.json.
#include "engine/fx/particle_settings.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

namespace engine::fx {

// Reads particle settings from JSON, samples their curves over a particle's life, and keeps the
// table of named presets. The describe functions list the fields that the codec's read and write
// both work through. Loading builds a fresh table by running each entry through that read, then
// publishes it under a mutex; later reads copy a preset out of the current table and lay the given
// fields over it. Presets therefore have to be loaded before any content that names one, since
// read throws on a name it cannot find.
void Burst::describe(RecordBuilder<Burst>& b) { b.field("time", &Burst::time).field("count", &Burst::count); }

void ColourKey::describe(RecordBuilder<ColourKey>& b) {
    b.field("time", &ColourKey::time).field("colour", &ColourKey::colour);
}

// The preset name is left out of this list because the codec's read and write handle that key
// themselves.
void ParticleSettings::describe(RecordBuilder<ParticleSettings>& b) {
    b.field("looping", &ParticleSettings::looping)
        .field("duration", &ParticleSettings::duration)
        .field("emission_rate", &ParticleSettings::emission_rate)
        .field("bursts", &ParticleSettings::bursts)
        .field("lifetime", &ParticleSettings::lifetime)
        .field("start_speed", &ParticleSettings::start_speed)
        .field("start_size", &ParticleSettings::start_size)
        .field("start_colour", &ParticleSettings::start_colour)
        .field("start_colours", &ParticleSettings::start_colours)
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

// Walks the keys in stored order, so they must be in ascending life. Lives outside the keys hold
// the first or last value. With keys (0, 1) and (1, 0), a life of 0.25 gives 0.75.
float ParticleSettings::size_factor(float life) const {
    if (size_over_life.empty()) return 1.0f;
    if (life <= size_over_life.front().x) return size_over_life.front().y;
    for (size_t i = 1; i < size_over_life.size(); ++i) {
        const Vec2& a = size_over_life[i - 1];
        const Vec2& b = size_over_life[i];
        // Here life is already past a.x, so the fraction stays above 0 and at most 1. Two keys at
        // the same life make a step: the earlier one serves up to that life, the later one starts
        // the next segment.
        if (life <= b.x) return b.x > a.x ? engine::lerp(a.y, b.y, (life - a.x) / (b.x - a.x)) : b.y;
    }
    return size_over_life.back().y;
}

Vec4 ParticleSettings::colour_at(float life) const { return start_colour * life_colour(life); }

Vec4 ParticleSettings::life_colour(float life) const {
    // White leaves the start colour unchanged when the two are multiplied.
    if (colour_over_life.empty()) return Vec4(1.0f);
    // Starts from the last key, so a life beyond it, for which the loop finds no segment, holds
    // that colour.
    Vec4 c = colour_over_life.back().colour;
    if (life <= colour_over_life.front().time) {
        c = colour_over_life.front().colour;
    } else {
        for (size_t i = 1; i < colour_over_life.size(); ++i) {
            const ColourKey& a = colour_over_life[i - 1];
            const ColourKey& b = colour_over_life[i];
            if (life <= b.time) {
                // For keys at 0.2 and 0.6, a life of 0.3 gives f = 0.25.
                const float f = b.time > a.time ? (life - a.time) / (b.time - a.time) : 1.0f;
                c = a.colour + (b.colour - a.colour) * f;
                break;
            }
        }
    }
    return c;
}

namespace {

using PresetTable = std::map<std::string, ParticleSettings, std::less<>>;

// Tables are kept once made: settings copied from a preset never point into them, but a reload
// with another document must not pull a table from under a reader of the current one.
struct Presets {
    // Guards the three members below, but not the contents of a table, which do not change once it
    // is published.
    std::mutex mutex;
    Json doc;
    // Points at a table owned by `made`; null until the first load.
    const PresetTable* current = nullptr;
    // Holding the tables by pointer keeps their addresses fixed when this vector grows.
    std::vector<std::unique_ptr<PresetTable>> made;
};

Presets& presets() {
    static Presets p;
    return p;
}

// The lock covers only fetching the pointer; callers then search the table without it.
const PresetTable* current_table() {
    Presets& p = presets();
    std::lock_guard lock(p.mutex);
    return p.current;
}

}  // namespace

// The result stays usable after a reload, but goes on showing the values of the table it came
// from.
const ParticleSettings* particle_preset(std::string_view name) {
    const PresetTable* all = current_table();
    if (!all) return nullptr;
    auto it = all->find(name);
    return it == all->end() ? nullptr : &it->second;
}

std::vector<std::string> particle_preset_names() {
    std::vector<std::string> out;
    if (const PresetTable* all = current_table())
        for (const auto& [name, s] : *all) out.push_back(name);
    return out;
}

void load_particle_presets(const Json& doc, std::string_view source) {
    Presets& p = presets();
    {
        std::lock_guard lock(p.mutex);
        // An equal document keeps the current table. The lock ends here, so lookups can go on
        // against the old table while the new one is built.
        if (p.current && p.doc == doc) return;
    }
    auto table = std::make_unique<PresetTable>();
    const Json* list = doc.is_object() && doc.contains("presets") ? &doc["presets"] : nullptr;
    if (!list || !list->is_object()) {
        // The empty table is still published below, so a document without presets removes the
        // previous ones.
        spdlog::error("{}: expected an object \"presets\" of named particle settings", source);
    } else {
        for (const auto& [name, entry] : list->items()) {
            // Made anew for each entry, so nothing carries over from one preset to the next.
            ParticleSettings s;
            try {
                // Without chains, a preset's result does not depend on which others were read
                // before it.
                if (entry.is_object() && entry.contains("preset"))
                    throw FieldError("preset: a preset cannot start from another preset");
                FieldContext ctx;
                FieldCodec<ParticleSettings>::read(s, entry, ctx);
            } catch (const std::exception& e) {
                spdlog::error("{}: preset \"{}\": {}; left out", source, name, e.what());
                continue;
            }
            // Copied along with the settings, so write can name the preset they started from.
            s.preset = name;
            table->emplace(name, std::move(s));
        }
    }
    std::lock_guard lock(p.mutex);
    p.doc = doc;
    // Taken before the move below empties `table`; the table itself stays where it is.
    p.current = table.get();
    p.made.push_back(std::move(table));
}

bool load_particle_presets_file(const std::filesystem::path& file) {
    std::ifstream in(file);
    // No callback, no exceptions, comments allowed: bad JSON comes back as a discarded value.
    Json doc = Json::parse(in, nullptr, false, true);
    if (!in.is_open() || doc.is_discarded()) {
        spdlog::error("{}: cannot be read as JSON; no particle presets", file.string());
        // Returning before the load leaves any presets loaded earlier in place.
        return false;
    }
    load_particle_presets(doc, file.string());
    return true;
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
    // Work is done on a copy, so a throw anywhere below leaves `v` as it was. Without a preset,
    // the values already in `v` are the base.
    fx::ParticleSettings out = v;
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
        // Replaces every value, including those `v` held before; only fields present in the JSON
        // then change the preset's.
        out = *p;
        rest.erase(it);
    }
    detail::read_record_fields(RecordType<fx::ParticleSettings>::fields(), &out, rest, ctx, label());
    // The checks look at the merged result, so values from the preset or the base are held to the
    // same limits.
    if (out.duration <= 0.0f) throw FieldError("duration: must be above 0");
    // A particle's life fraction is its age divided by this.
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
    // Read applies the preset first, so the fields written beside it win. Reading this back needs
    // a preset of that name to be loaded.
    if (!v.preset.empty()) out["preset"] = v.preset;
    return out;
}

}  // namespace engine
