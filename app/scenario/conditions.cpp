// The runner's own condition subjects: stored keys, the scene and clocks, objects and their
// registered fields, UI readouts, positions, the log, journals, counts of objects and the volume.
#include <algorithm>

#include "app/scenario/scenario_runner.h"
#include "engine/audio/mixer.h"

namespace app {

using Json = nlohmann::json;

namespace {

using R = ScenarioRunner;

// Keeps descriptions readable: text of up to 160 characters is left whole, and longer text is cut
// to 157 plus three dots, 160 again.
std::string short_json(const Json& j) {
    std::string s = j.dump();
    return s.size() > 160 ? s.substr(0, 157) + "..." : s;
}

Json store_value(const engine::SettingsStore::Value& v) {
    // The JSON type follows the stored type. A float widens to a double here, so a stored 0.1
    // reads as about 0.100000001 and needs a tolerance when compared with a literal 0.1.
    return std::visit([](const auto& x) { return Json(x); }, v);
}

// Returns null both when the component has no type information and when the type has no such
// field. A caller that must tell a misspelt field from a value has to check first, as the "field"
// subject does.
Json field_value(engine::Component& c, const std::string& field) {
    if (!c.type()) return nullptr;
    const engine::FieldInfo* f = c.type()->find_field(field);
    if (!f) return nullptr;
    return f->write(&c);
}

Json vec(const engine::Vec3& v) { return Json::array({v.x, v.y, v.z}); }

// Callers pass the key of the subject itself, which the condition is expected to contain: indexing
// a const JSON object does not create an absent key.
std::string text_of(const Json& c, const char* key) {
    if (!c[key].is_string()) bad_step(std::string("\"") + key + "\" is a text");
    return c[key].get<std::string>();
}

// self_expected is set for subjects that have nothing to look up, such as the clock. Their readers
// do not use the value beside the subject as a selector; "scene" only looks at whether it is a
// number.
void add(ScenarioRegistry& reg, std::string name, std::vector<std::string> options, SubjectReader read,
         bool self_expected = false) {
    SubjectKind k;
    k.name = std::move(name);
    k.options = std::move(options);
    k.read = std::move(read);
    k.self_expected = self_expected;
    reg.add_subject(std::move(k));
}

// Every object of the scene, parents before children, inactive ones included.
std::vector<engine::Object*> all_objects(const engine::Engine& eng) {
    std::vector<engine::Object*> out;
    // An explicit stack replaces recursion. Roots and children are pushed in reverse so that they
    // pop in their own order: with roots A and B, where A has children C and D, the result is A,
    // C, D, B.
    std::vector<engine::Object*> todo(eng.roots().rbegin(), eng.roots().rend());
    while (!todo.empty()) {
        engine::Object* o = todo.back();
        todo.pop_back();
        // Skipping here happens before the children are pushed, so everything below a destroyed
        // object is left out as well.
        if (o->is_destroyed()) continue;
        out.push_back(o);
        const auto& children = o->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) todo.push_back(*it);
    }
    return out;
}

// {"count": {"name" | "prefix" | "tag" | "type": ...}, "inactive": true?}
Json count_objects(R& r, const Json& c, std::string& what) {
    const Json& by = c["count"];
    // Exactly one selector is allowed, so {"name": ..., "tag": ...} is refused instead of one of
    // the two being silently ignored.
    if (!by.is_object() || by.size() != 1 || !by.begin().value().is_string())
        bad_step("\"count\" is {\"name\"|\"prefix\"|\"tag\"|\"type\": text}");
    const std::string key = by.begin().key();
    const std::string value = by.begin().value().get<std::string>();
    const bool inactive = c.value("inactive", false);
    what = "count of objects with " + key + " \"" + value + "\"" + (inactive ? " (inactive included)" : "");
    if (key == "type") {
        // An unknown type is a malformed step and not a count of 0; otherwise a misspelt type
        // would satisfy a condition that expects none.
        if (!r.engine().types().find(value)) bad_step("unknown component type \"" + value + "\"");
        // Counts objects, not components: an object carrying two components of the type adds 1, so
        // each object is listed once.
        std::vector<const engine::Object*> objects;
        for (engine::Component* comp : r.engine().find_components_by_type_name(value, inactive))
            if (std::find(objects.begin(), objects.end(), &comp->object()) == objects.end())
                objects.push_back(&comp->object());
        return objects.size();
    }
    if (key != "name" && key != "prefix" && key != "tag") bad_step("\"count\" is by name, prefix, tag or type");
    size_t n = 0;
    for (engine::Object* o : all_objects(r.engine())) {
        if (!inactive && !o->active_in_hierarchy()) continue;
        // Each comparison yields a bool that adds 0 or 1. Searching backwards from position 0 can
        // match only at the start of the name, which makes it a prefix test; an empty prefix
        // matches every object.
        if (key == "name") n += o->name() == value;
        else if (key == "prefix") n += o->name().rfind(value, 0) == 0;
        else n += o->compare_tag(value);
    }
    return n;
}

// {"journal": CHANNEL, "name": N?, "with": {PARAM: VALUE, ...}?}: how many entries since the start.
Json journal_count(R& r, const Json& c, std::string& what) {
    const std::string channel = text_of(c, "journal");
    const std::string name = c.value("name", std::string());
    const Json with = c.value("with", Json::object());
    if (!with.is_object()) bad_step("\"with\" is an object of parameters");
    what = channel + " entries named \"" + name + "\"" + (with.empty() ? "" : " with " + short_json(with));
    int n = 0;
    for (const auto& e : r.journal_since_start()) {
        // An empty or absent name matches every entry of the channel.
        if (e.channel != channel || (!name.empty() && e.name != name)) continue;
        bool match = true;
        // The wanted parameters need only be a subset: an entry may carry others as well. The loop
        // ends at the first mismatch, and an empty "with" matches every entry. JSON equality
        // compares numbers by value, so 1 matches 1.0.
        for (auto it = with.begin(); it != with.end() && match; ++it)
            match = e.params.is_object() && e.params.contains(it.key()) && e.params[it.key()] == it.value();
        n += match;
    }
    return n;
}

}  // namespace

// Each reader receives the runner and the condition, fills `what` with a description of what was
// read, and returns the current value as JSON. The option names listed with a subject are the
// extra keys its reader looks up in the condition.
void add_core_subjects(ScenarioRegistry& reg) {
    add(reg, "key", {}, [](R& r, const Json& c, std::string& what) {
        const std::string k = text_of(c, "key");
        what = "key " + k;
        auto v = r.game().store().get(k);
        // An absent key reads as null, which keeps it distinct from a stored 0 or empty text.
        return v ? store_value(*v) : Json(nullptr);
    });
    add(reg, "scene", {}, [](R& r, const Json& c, std::string& what) {
        what = "scene";
        // The kind of value given decides what is returned: a number gets the build index,
        // anything else the scene's name, so both spellings can be compared directly.
        return c["scene"].is_number() ? Json(r.engine().active_scene_index()) : Json(r.engine().active_scene_name());
    }, true);
    add(reg, "time_scale", {}, [](R& r, const Json&, std::string& what) {
        what = "time scale";
        return Json(r.engine().time_scale());
    }, true);
    add(reg, "clock", {}, [](R& r, const Json&, std::string& what) {
        what = "game clock";
        return Json(r.engine().time().time);
    }, true);
    add(reg, "active", {}, [](R& r, const Json& c, std::string& what) {
        // With false as the second argument a missing object comes back as null, which reads here
        // as not active. The subjects that call pick without it use the result unchecked.
        engine::Object* o = r.pick(c["active"], false);
        what = "active " + short_json(c["active"]);
        return Json(o ? o->active_in_hierarchy() : false);
    });
    add(reg, "exists", {}, [](R& r, const Json& c, std::string& what) {
        what = "exists " + short_json(c["exists"]);
        return Json(r.pick(c["exists"], false) != nullptr);
    });
    add(reg, "enabled", {"component"}, [](R& r, const Json& c, std::string& what) {
        engine::Object* o = r.pick(c["enabled"]);
        engine::Component* comp = r.pick_component(*o, c.value("component", std::string()));
        what = comp->describe() + " enabled";
        return Json(comp->enabled());
    });
    // UI readouts: subject, component type and the field it shows.
    struct Readout {
        const char* subject;
        const char* component;
        const char* field;
    };
    for (const Readout& ro : {Readout{"text", "Text", "text"}, Readout{"slider", "Slider", "value"},
                              Readout{"fill", "Image", "fill_amount"}, Readout{"interactable", "Button", "interactable"}}) {
        // The table entry is captured by value because the reader runs long after this loop's
        // temporary list is gone. The pointers inside it refer to string literals and stay valid.
        add(reg, ro.subject, {}, [ro](R& r, const Json& c, std::string& what) {
            engine::Object* o = r.pick(c[ro.subject]);
            engine::Component* comp = r.pick_component(*o, ro.component);
            what = std::string(ro.subject) + " of " + o->path();
            return field_value(*comp, ro.field);
        });
    }
    add(reg, "field", {"component", "name"}, [](R& r, const Json& c, std::string& what) {
        engine::Object* o = r.pick(c["field"]);
        engine::Component* comp = r.pick_component(*o, c.value("component", std::string()));
        const std::string name = c.value("name", std::string());
        what = comp->describe() + "." + name;
        // Checked before reading because field_value would return null for an unknown field, and a
        // misspelt name could then pass for an empty value.
        if (!comp->type() || !comp->type()->find_field(name))
            bad_step(comp->describe() + " has no field \"" + name + "\"");
        return field_value(*comp, name);
    });
    add(reg, "position", {"local"}, [](R& r, const Json& c, std::string& what) {
        engine::Object* o = r.pick(c["position"]);
        const bool local = c.value("local", false);
        what = std::string(local ? "local " : "") + "position of " + o->path();
        return vec(local ? o->local_position() : o->position());
    });
    add(reg, "log", {}, [](R& r, const Json& c, std::string& what) {
        const std::string needle = text_of(c, "log");
        what = "log line containing \"" + needle + "\"";
        for (const auto& l : r.log_since_start())
            if (l.find(needle) != std::string::npos) return Json(true);
        return Json(false);
    });
    add(reg, "journal", {"name", "with"}, journal_count);
    add(reg, "log_count", {}, [](R& r, const Json& c, std::string& what) {
        const std::string needle = text_of(c, "log_count");
        what = "number of log lines containing \"" + needle + "\"";
        // Counts lines, not occurrences: a line containing the text twice adds 1. begin and end
        // come from two separate calls, so log_since_start must keep returning the same container
        // for the pair to form a valid range.
        return Json(std::count_if(r.log_since_start().begin(), r.log_since_start().end(),
                                  [&](const std::string& l) { return l.find(needle) != std::string::npos; }));
    });
    add(reg, "scene_changed", {}, [](R& r, const Json&, std::string& what) {
        what = "scene changed this frame";
        return Json(r.scene_changed());
    }, true);
    add(reg, "count", {"inactive"}, count_objects);
    add(reg, "master_volume", {}, [](R& r, const Json&, std::string& what) {
        what = "master volume";
        return Json(r.game().mixer().master_volume());
    }, true);
}

}  // namespace app
