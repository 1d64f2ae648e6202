// The runner's own steps: stored keys, scene loads and placed prefabs, frames and waiting,
// expectations, buttons and sliders, registered methods and fields, objects and components,
// kept values, the time scale, the dump and printing.
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/scenario/scenario_runner.h"
#include "engine/io/content_error.h"

namespace app {

using Json = nlohmann::json;

namespace {

// Supplies the built-in steps a scenario is written with. add_core_steps registers each one under
// its key with the option names it takes; a handler then gets the runner and the whole step
// object, reads its main value under the step's own name and its options beside it, and acts on
// the engine, the loader or the key store. Objects are found through the runner's pick, and frames
// are run through the runner rather than the engine so that its records stay current. Mistakes in
// the scenario's text go to bad_step, and outcomes the game did not deliver go to fail_step.
std::string short_json(const Json& j) {
    std::string s = j.dump();
    // The limit counts the dots: 161 characters become 157 plus "...", 160 in all, while 160 are
    // left whole.
    return s.size() > 160 ? s.substr(0, 157) + "..." : s;
}

// [x, y, z]; false for anything else.
bool read_vec3(const Json& p, engine::Vec3& out) {
    if (!p.is_array() || p.size() != 3) return false;
    for (const auto& x : p)
        if (!x.is_number()) return false;
    out = engine::Vec3(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
    return true;
}

// The key must be present, so callers test contains first: indexing a const JSON object with a
// missing key is undefined, not an error that can be caught.
engine::Vec3 vec3_option(const Json& s, const char* key) {
    engine::Vec3 v;
    if (!read_vec3(s[key], v)) bad_step(std::string("\"") + key + "\" is [x, y, z]");
    return v;
}

// A count of frames or seconds: a finite number, 0 or more, and no more than a run can count.
double amount(const Json& v, const char* key) {
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0)
        bad_step(std::string("\"") + key + "\" is a number, 0 or more");
    // The cap also keeps the conversion to int in frame_count within range.
    if (v.get<double>() > 1e7) bad_step(std::string("\"") + key + "\" is too large (at most 10000000)");
    return v.get<double>();
}

// The fraction is dropped, so 2.9 runs 2 frames.
int frame_count(const Json& v, const char* key) { return static_cast<int>(amount(v, key)); }

// A build-list scene by name or index; -1 when there is none. Numbers of any size are safe.
int build_index(engine::Engine& eng, const Json& l) {
    const int count = static_cast<int>(eng.build_list().size());
    if (l.is_number()) {
        const double d = l.get<double>();
        // Compared as a double before the cast, because converting a number too large for int is
        // undefined; the negated test also turns away NaN. With 5 scenes, 4.7 gives 4 and 5 gives
        // -1.
        if (!(d >= 0) || d >= count) return -1;
        return static_cast<int>(d);
    }
    if (!l.is_string()) bad_step("\"load\" is a scene name, a build index or {\"file\": ...}");
    const std::string name = l.get<std::string>();
    int index = eng.build_index_of(name);
    // Names come first, so a scene called "3" is preferred to index 3. Only plain digits get this
    // far, which keeps out signs, and a number too large for int leaves index negative. With 5
    // scenes and no such names, "3" gives 3 and "7" gives -1.
    if (index < 0 && !name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
        int n = -1;
        const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
        if (ec == std::errc() && end == name.data() + name.size()) index = n;
    }
    return index >= 0 && index < count ? index : -1;
}

// A scene file next to the scenario joins the build list; its errors fail the step.
int fixture_scene(ScenarioRunner& r, const Json& named, std::shared_ptr<std::string> error) {
    std::string label;
    // Shared because the entry's two lambdas keep using the document after this function has
    // returned.
    auto doc = std::make_shared<const Json>(r.read_named_file(named, label));
    // The file's stem is the default, so "levels/a.json" is called "a" unless the document has a
    // "scene" string.
    std::string name = std::filesystem::path(label).stem().string();
    if (doc->is_object() && doc->contains("scene") && (*doc)["scene"].is_string())
        name = (*doc)["scene"].get<std::string>();
    engine::SceneEntry entry;
    entry.prepare = [doc] { return std::static_pointer_cast<const void>(doc); };
    engine::io::ContentLoader* loader = &r.game().loader();
    // Runs later, inside the engine's load, so everything it needs is captured by value. A content
    // error is turned into text here rather than thrown through the engine; load_step looks at its
    // text after the frame.
    entry.build = [loader, doc, label, error](engine::Engine&, const void*) {
        try {
            loader->build_scene(label, *doc);
        } catch (const engine::io::ContentError& e) {
            *error = e.what();
        }
    };
    return r.fixture_scene_index(label, name, std::move(entry));
}

// Like the game's own load: a request that takes effect at the end of the frame, the last request
// of the frame standing. The step runs that frame, so the scene is there when the next step runs.
void load_step(ScenarioRunner& r, const Json& s) {
    auto& eng = r.engine();
    const Json& l = s["load"];
    auto error = std::make_shared<std::string>();
    const int index = l.is_object() ? fixture_scene(r, l, error) : build_index(eng, l);
    if (index < 0) fail_step("no scene " + short_json(l));
    // Taken before the request, so that an unchanged count after the frame shows that no load took
    // place.
    const uint64_t loads = eng.scene_load_count();
    eng.load_scene(index);
    r.run_frames(1);
    if (!error->empty()) fail_step("scene not loaded: " + *error);
    if (eng.scene_load_count() == loads) fail_step("the scene load did not happen");
}

void spawn_step(ScenarioRunner& r, const Json& s) {
    auto& eng = r.engine();
    const Json& what = s["spawn"];
    // The parent, the options and the file are all read before anything is created, so a mistake
    // in them leaves the scene as it was.
    engine::Object* parent = s.contains("parent") ? r.pick(s["parent"]) : nullptr;
    const bool has_position = s.contains("position"), has_euler = s.contains("euler");
    const engine::Vec3 position = has_position ? vec3_option(s, "position") : engine::Vec3(0.0f);
    const engine::Vec3 euler = has_euler ? vec3_option(s, "euler") : engine::Vec3(0.0f);
    const std::string name = s.value("name", std::string());
    Json doc;
    std::string label;
    if (!what.is_string()) doc = r.read_named_file(what, label);
    // One batch around the placement: creation hooks see the final name and pose; start
    // follows in the next frame, as for any object placed at run time.
    engine::CreationBatch batch(eng);
    engine::Object* made = nullptr;
    try {
        if (what.is_string()) {
            made = &r.game().loader().instantiate(what.get<std::string>(), parent);
        } else {
            // Built as a one-object scene file: "/..." references start at its top object's name.
            const auto roots = r.game().loader().build_scene(label, Json{{"objects", Json::array({doc})}});
            if (roots.empty()) fail_step(label + ": nothing to spawn");
            made = roots.front();
            if (parent) made->set_parent(parent, false);
        }
    } catch (const engine::io::ContentError& e) {
        fail_step(std::string("cannot spawn: ") + e.what());
    }
    // Applied after parenting, so position and euler are local to the parent. What the step leaves
    // out stays as the prefab or file set it.
    if (!name.empty()) made->set_name(name);
    if (has_position) made->set_local_position(position);
    if (has_euler) made->set_local_euler(euler);
}

void set_step(ScenarioRunner& r, const Json& s) {
    auto& store = r.game().store();
    for (auto it = s["set"].begin(); it != s["set"].end(); ++it) {
        const Json& v = it.value();
        // The JSON spelling picks the stored type: 5 is stored as an int, 5.0 as a float, and
        // {"float": 5} forces a float for a whole number. Keys are written one by one, so those
        // before a bad value are already stored.
        if (v.is_number_integer()) store.set_int(it.key(), v.get<int32_t>());
        else if (v.is_number_float()) store.set_float(it.key(), v.get<float>());
        else if (v.is_string()) store.set_string(it.key(), v.get<std::string>());
        else if (v.is_object() && v.contains("float")) store.set_float(it.key(), v["float"].get<float>());
        else bad_step("stored values are whole numbers, numbers with a point, or strings");
    }
}

void call_step(ScenarioRunner& r, const Json& s) {
    engine::Object* o = r.pick(s["call"]);
    const std::string method = s.value("method", std::string());
    if (method.empty()) bad_step("\"call\" needs \"method\"");
    engine::Component* c = r.pick_component(*o, s.value("component", std::string()), method);
    // pick_component was given the method name, so the component has it and the result is used
    // without a null test.
    const engine::MethodInfo* m = c->type()->find_method(method);
    engine::MethodArg arg;
    if (s.contains("arg")) {
        engine::FieldContext ctx;
        ctx.self = o;
        ctx.resolve = [&](std::string_view p) { return r.pick(Json(std::string(p)), false); };
        try {
            arg = engine::arg_from_json(m->arg, s["arg"], &ctx);
        } catch (const engine::FieldError& e) {
            bad_step(e.what());
        }
    }
    // Outside the try, so an error thrown by the method itself is not reported as a bad argument.
    // Without "arg" it gets a default MethodArg.
    m->invoke(*c, arg);
}

void place_step(ScenarioRunner& r, const Json& s) {
    engine::Object* o = r.pick(s["place"]);
    // "at" goes first so that the other options can override part of it: with "at" and "position":
    // [0, 1, 0] the object takes the other's rotation but stands at the given point. These are
    // world values, unlike the local ones in spawn_step.
    if (s.contains("at")) {
        engine::Object* at = r.pick(s["at"]);
        o->set_pose(at->position(), at->rotation());
    }
    if (s.contains("position")) {
        const auto& p = s["position"];
        o->set_position(engine::Vec3(p[0].get<float>(), p[1].get<float>(), p[2].get<float>()));
    }
    if (s.contains("euler")) {
        const auto& p = s["euler"];
        o->set_euler(engine::Vec3(p[0].get<float>(), p[1].get<float>(), p[2].get<float>()));
    }
}

void set_field_step(ScenarioRunner& r, const Json& s) {
    engine::Object* o = r.pick(s["set_field"]);
    // Without "component" the first live component is taken whatever its type, so a field on
    // another one is not found.
    engine::Component* c = r.pick_component(*o, s.value("component", std::string()));
    const std::string field = s.value("field", std::string());
    const engine::FieldInfo* f = c->type()->find_field(field);
    if (!f) bad_step(c->describe() + " has no field \"" + field + "\"");
    engine::FieldContext ctx = r.field_context(*o);
    try {
        f->read(c, s["value"], ctx);
    } catch (const engine::FieldError& e) {
        bad_step(e.what());
    }
}

void enable_step(ScenarioRunner& r, const Json& s) {
    engine::Object* o = r.pick(s["enable"]);
    const std::string type = s.value("component", std::string());
    if (type.empty()) bad_step("\"enable\" needs \"component\"");
    // value returns a copy, and the const reference keeps it alive to the end of the function.
    const Json& on = s.value("enabled", Json(true));
    if (!on.is_boolean()) bad_step("\"enabled\" is true or false");
    r.pick_component(*o, type)->set_enabled(on.get<bool>());
}

// {"keep": CONDITION-SUBJECT, "as": NAME}: the subject's value now, for {"kept": NAME} later.
void keep_step(ScenarioRunner& r, const Json& s) {
    const Json& subject = s["keep"];
    if (!s.contains("as") || !s["as"].is_string()) bad_step("\"keep\" needs \"as\": a name for the value");
    const SubjectKind* kind = r.registry().subject_for(subject);
    if (!kind) bad_step("\"keep\" takes a condition's subject, such as {\"position\": OBJ}");
    // A subject may read the log, so it is brought up to date first.
    r.collect_log();
    std::string what;
    r.kept()[s["as"].get<std::string>()] = kind->read(r, subject, what);
}

void dump_step(ScenarioRunner& r, const Json& s) {
    const Json dump = r.state_dump();
    if (s["dump"].is_string()) {
        // The path is used as given, from the working directory and not from the scenario's
        // folder.
        const std::string path = s["dump"].get<std::string>();
        std::ofstream out(path);
        out << dump.dump(2) << "\n";
        // Closed before the test, since a write error may show only when the buffer is flushed.
        out.close();
        if (!out) fail_step("cannot write the dump to " + path);
    } else {
        std::cout << dump.dump(2) << "\n";
    }
}

}  // namespace

void add_core_steps(ScenarioRegistry& reg) {
    using R = ScenarioRunner;
    reg.add_step("set", {}, set_step);
    reg.add_step("erase", {}, [](R& r, const Json& s) {
        for (const auto& k : s["erase"]) r.game().store().erase(k.get<std::string>());
    });
    reg.add_step("load", {}, load_step);
    reg.add_step("spawn", {"name", "position", "euler", "parent"}, spawn_step);
    reg.add_step("drive", {"seconds"}, [](R& r, const Json& s) {
        // Before "seconds": a drive step may carry how long to hold the input.
        if (!r.set_driving_input) bad_step("driving input is not available in this build");
        // Without "seconds" the input is set and no frame is run, so later steps decide how long
        // it acts.
        r.set_driving_input(s["drive"]);
        if (s.contains("seconds")) r.run_seconds(amount(s["seconds"], "seconds"));
    });
    reg.add_step("autopilot", {}, [](R& r, const Json& s) {
        if (!r.set_autopilot) bad_step("the autopilot is not available in this build");
        if (!s["autopilot"].is_boolean()) bad_step("\"autopilot\" is true or false");
        r.set_autopilot(s["autopilot"].get<bool>());
    });
    reg.add_step("frames", {}, [](R& r, const Json& s) { r.run_frames(frame_count(s["frames"], "frames")); });
    reg.add_step("seconds", {}, [](R& r, const Json& s) { r.run_seconds(amount(s["seconds"], "seconds")); });
    reg.add_step("game_seconds", {"timeout"}, [](R& r, const Json& s) {
        // The target is an absolute clock time: at 12.5, a step of 3 waits until the clock reads
        // at least 15.5. The timeout ends the wait if it never gets there.
        const double until = r.engine().time().time + amount(s["game_seconds"], "game_seconds");
        const double timeout = s.value("timeout", 600.0);
        r.run_until(Json{{"clock", Json{{"at_least", until}}}}, timeout, "game_seconds");
    });
    reg.add_step("until", {"timeout"},
                 [](R& r, const Json& s) { r.run_until(s["until"], s.value("timeout", 30.0), "until"); });
    reg.add_step("expect", {}, [](R& r, const Json& s) {
        r.collect_log();
        const Json& e = s["expect"];
        std::string why;
        if (!r.check(e, why)) fail_step("expected " + short_json(e) + "\n  found: " + why);
    });
    reg.add_step("click", {"component"}, [](R& r, const Json& s) {
        engine::Object* o = r.pick(s["click"]);
        // A hidden object is refused, so a scenario cannot press what a player could not see.
        if (!o->active_in_hierarchy()) fail_step("cannot click " + o->path() + ": it is not shown");
        engine::Component* c = r.pick_component(*o, s.value("component", std::string()), "click");
        c->type()->find_method("click")->invoke(*c, {});
    });
    reg.add_step("slider", {"value", "component"}, [](R& r, const Json& s) {
        engine::Object* o = r.pick(s["slider"]);
        if (!o->active_in_hierarchy()) fail_step("cannot move " + o->path() + ": it is not shown");
        engine::Component* c = r.pick_component(*o, s.value("component", std::string()), "set_value");
        // As with click, picking the component by this method is what lets the lookup go
        // unchecked.
        c->type()->find_method("set_value")->invoke(*c, s["value"].get<float>());
    });
    reg.add_step("call", {"method", "arg", "component"}, call_step);
    reg.add_step("place", {"at", "position", "euler"}, place_step);
    reg.add_step("set_field", {"component", "field", "value"}, set_field_step);
    reg.add_step("activate", {"active"},
                 [](R& r, const Json& s) { r.pick(s["activate"])->set_active(s.value("active", true)); });
    reg.add_step("enable", {"component", "enabled"}, enable_step);
    reg.add_step("keep", {"as"}, keep_step);
    reg.add_step("time_scale", {}, [](R& r, const Json& s) { r.engine().set_time_scale(s["time_scale"].get<float>()); });
    reg.add_step("dump", {}, dump_step);
    reg.add_step("print", {}, [](R&, const Json& s) { std::cout << s["print"].get<std::string>() << "\n"; });
}

}  // namespace app
