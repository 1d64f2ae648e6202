// The scenario vocabulary. Every failure names the step, what was expected and what was found.
#include "app/scenario_runner.h"

#include <cmath>
#include <fstream>
#include <iostream>

#include <spdlog/spdlog.h>

#include "engine/core/log.h"
#include "engine/io/content_error.h"
#include "game/state/prefs.h"

namespace app {

using Json = nlohmann::json;

namespace {

// Shortens JSON for messages: text over 160 characters keeps its first 157 and gains "...", so the
// result is again 160 long. Text of exactly 160 is left whole.
std::string short_json(const Json& j) {
    std::string s = j.dump();
    return s.size() > 160 ? s.substr(0, 157) + "..." : s;
}

// The generic lambda is instantiated for each alternative of the variant, so a stored int, float
// or string keeps its own kind in JSON.
Json store_value(const engine::SettingsStore::Value& v) {
    return std::visit([](const auto& x) { return Json(x); }, v);
}

// UI readouts of the dump: component type and the field it shows.
struct Readout {
    const char* dump_key;
    const char* component;
    const char* field;
};
// Shared by state_dump, which lists these readouts under dump_key, and by subject_value, which
// reads a single one for a condition. subject_value also maps each dump_key to a singular
// shorthand and treats an unlisted key as "interactable", so a new row needs a new case there too.
const Readout k_readouts[] = {
    {"texts", "Text", "text"},
    {"sliders", "Slider", "value"},
    {"fills", "Image", "fill_amount"},
    {"buttons", "Button", "interactable"},
};

// Reads a component's field through its type information. A component without a type and a field
// that does not exist both give null, so callers that must tell a misspelled field from a null
// value check find_field first, as the "field" condition does.
Json field_value(engine::Component& c, const std::string& field) {
    if (!c.type()) return nullptr;
    const engine::FieldInfo* f = c.type()->find_field(field);
    if (!f) return nullptr;
    return f->write(&c);
}

// [x, y, z]; false for anything else.
bool read_vec3(const Json& p, engine::Vec3& out) {
    if (!p.is_array() || p.size() != 3) return false;
    // Checking the elements before converting them means a bad one gives false instead of a JSON
    // exception, and out keeps its old value on failure.
    for (const auto& x : p)
        if (!x.is_number()) return false;
    out = engine::Vec3(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
    return true;
}

}  // namespace

// Keeps a reference only, so the game must outlive the runner.
ScenarioRunner::ScenarioRunner(GameApp& game) : game_(game) {}

// Moves what the engine has captured into two pairs of lists. The take calls drain their source,
// so each entry is added once to both lists. The since-dump lists are emptied by state_dump, while
// the since-start lists keep growing so that conditions can look back past a dump. Call this
// before reading any of the four.
void ScenarioRunner::collect_log() {
    for (auto& l : engine::take_captured_log()) {
        log_since_start_.push_back(l);
        log_since_dump_.push_back(l);
    }
    for (auto& e : game_.engine().journal().take()) {
        journal_since_start_.push_back(e);
        journal_since_dump_.push_back(e);
    }
}

int ScenarioRunner::run_file(const std::filesystem::path& file) {
    // Set before run, because read_fixture resolves the files named in steps against the
    // scenario's own folder. A direct call of run leaves it as it was, which is empty on a new
    // runner.
    base_dir_ = file.parent_path();
    std::ifstream in(file);
    if (!in) {
        std::cerr << "scenario: cannot open " << file << "\n";
        return 2;
    }
    Json doc;
    try {
        doc = Json::parse(in);
    } catch (const Json::exception& e) {
        std::cerr << "scenario " << file << ": not valid JSON: " << e.what() << "\n";
        return 2;
    }
    return run(doc, file.filename().string());
}

int ScenarioRunner::run(const Json& scenario, const std::string& name) {
    engine::set_log_capture(true);
    // Discards the lines buffered before the scenario began, so that "log" conditions and failure
    // reports do not pick them up.
    engine::take_captured_log();
    // Points into the caller's document instead of copying it. A bare list of steps and an object
    // with a "steps" list then go through the same loop.
    const Json* steps = &scenario;
    if (scenario.is_object()) {
        if (!scenario.contains("steps") || !scenario["steps"].is_array()) {
            std::cerr << "scenario " << name << ": expected {\"steps\": [...]} or a list of steps\n";
            return 2;
        }
        steps = &scenario["steps"];
    } else if (!scenario.is_array()) {
        std::cerr << "scenario " << name << ": expected a list of steps\n";
        return 2;
    }
    size_t index = 0;
    for (const Json& s : *steps) {
        // Counted before the step runs, so the first step is reported as 1, and after the loop the
        // same counter is the number of steps passed.
        ++index;
        try {
            // The inner try turns JSON type errors into a StepError. It has to be nested, because
            // an exception thrown from one catch block is not seen by the other catch blocks of
            // the same try.
            try {
                step(s);
            } catch (const Json::exception& e) {
                // A value of the wrong JSON type somewhere in the step.
                throw StepError{std::string("bad step: ") + e.what()};
            }
        } catch (const StepError& e) {
            // Brings in the lines logged by the failing step itself, which would otherwise be
            // absent from the report below.
            collect_log();
            std::cerr << "scenario " << name << ": step " << index << " " << short_json(s) << "\n  " << e.message
                      << "\n";
            if (!log_since_dump_.empty()) {
                std::cerr << "  recent log:\n";
                // Shows at most the last 12 lines: with 20 lines collected, printing starts at
                // index 8. The subtraction is guarded because size_t would wrap around with fewer
                // than 12.
                const size_t from = log_since_dump_.size() > 12 ? log_since_dump_.size() - 12 : 0;
                for (size_t i = from; i < log_since_dump_.size(); ++i) std::cerr << "    " << log_since_dump_[i] << "\n";
            }
            // The message prefix carries the exit status: text that starts with "bad step" gives
            // 2, anything else 1. Changing the start of a StepError message therefore changes what
            // the process reports.
            return e.message.rfind("bad step", 0) == 0 ? 2 : 1;
        }
    }
    collect_log();
    std::cout << "scenario " << name << ": " << index << " steps passed\n";
    return 0;
}

// Finds the object a step or condition names. With required false, an absent object gives null,
// which "exists" and "active" conditions depend on. A target of the wrong JSON kind throws in
// either case.
engine::Object* ScenarioRunner::pick(const Json& target, bool required) {
    auto& eng = game_.engine();
    engine::Object* o = nullptr;
    std::string what = short_json(target);
    if (target.is_string()) {
        const std::string s = target.get<std::string>();
        // A leading slash selects lookup by path, so "/Canvas/Play" is a path while "Play" is a
        // name. The empty check comes first because front() is undefined on an empty string.
        o = !s.empty() && s.front() == '/' ? eng.find_by_path(s) : eng.find_by_name(s, true);
    } else if (target.is_object()) {
        // When several keys are present the first one in this order decides: path, tag, name,
        // type. An object with none of them leaves o null and counts as not found.
        if (target.contains("path")) o = eng.find_by_path(target["path"].get<std::string>());
        else if (target.contains("tag")) o = eng.find_by_tag(target["tag"].get<std::string>());
        else if (target.contains("name")) o = eng.find_by_name(target["name"].get<std::string>(), true);
        else if (target.contains("type")) {
            auto list = eng.find_components_by_type_name(target["type"].get<std::string>(), true);
            if (!list.empty()) o = &list.front()->object();
        }
    } else {
        throw StepError{"bad step: an object is picked by \"/path\", name, {\"tag\"}, {\"name\"} or {\"type\"}"};
    }
    if (!o && required) throw StepError{"no object " + what};
    return o;
}

// Returns the first live component that passes both filters, in the object's component order. An
// empty type or method switches that filter off, so with both empty it is the first component that
// has type information. It throws rather than returning null, and callers use the result
// unchecked.
engine::Component* ScenarioRunner::pick_component(engine::Object& o, const std::string& type,
                                                  const std::string& method) {
    for (const auto& c : o.components()) {
        if (c->is_destroyed() || !c->type()) continue;
        if (!type.empty() && !c->type()->is_a(game_.engine().types().find(type))) continue;
        if (!method.empty() && !c->type()->find_method(method)) continue;
        return c.get();
    }
    throw StepError{"object " + o.path() + " has no component " + (type.empty() ? std::string("") : type + " ") +
                    (method.empty() ? std::string() : "with method " + method)};
}

void ScenarioRunner::run_until(const Json& condition, double timeout, const std::string& label) {
    // Turns the timeout into a number of frames. Adding 0.5 rounds to the nearest whole number, so
    // a quotient of 29.9999 gives 30 and not 29.
    const int max_frames = static_cast<int>(timeout / engine::Time::k_headless_frame + 0.5);
    std::string why;
    for (int i = 0; i <= max_frames; ++i) {
        collect_log();
        // Tested before the frame is run, so a condition that already holds passes without
        // advancing the game. Even a timeout of 0 gets one check. The log is collected first so
        // that conditions on it see the latest frame.
        if (check(condition, why)) return;
        game_.frame();
    }
    throw StepError{label + ": not reached within " + std::to_string(timeout) + " s: " + why};
}

// Runs one step. The first key matched in this chain decides the kind of step and the remaining
// keys are its parameters, so the order of the branches matters wherever one step's parameter is
// also the name of another step.
void ScenarioRunner::step(const Json& s) {
    if (!s.is_object()) throw StepError{"bad step: each step is a JSON object"};
    auto& eng = game_.engine();
    auto& store = game_.store();
    if (s.contains("set")) {
        for (auto it = s["set"].begin(); it != s["set"].end(); ++it) {
            const Json& v = it.value();
            // The way the number is written picks the stored type: 3 is stored as an int, 3.0 as a
            // float, and {"float": 3} as a float as well. Other values, such as booleans, are
            // refused.
            if (v.is_number_integer()) store.set_int(it.key(), v.get<int32_t>());
            else if (v.is_number_float()) store.set_float(it.key(), v.get<float>());
            else if (v.is_string()) store.set_string(it.key(), v.get<std::string>());
            else if (v.is_object() && v.contains("float")) store.set_float(it.key(), v["float"].get<float>());
            else throw StepError{"bad step: stored values are whole numbers, numbers with a point, or strings"};
        }
    } else if (s.contains("erase")) {
        for (const auto& k : s["erase"]) store.erase(k.get<std::string>());
    } else if (s.contains("load")) {
        const Json& l = s["load"];
        // An object names a scene file beside the scenario. A number is turned into text, so 2 and
        // "2" ask start_scene for the same scene.
        if (l.is_object()) {
            load_scene_file(l);
        } else if (!game_.start_scene(l.is_number() ? std::to_string(l.get<int>()) : l.get<std::string>())) {
            throw StepError{"no scene " + short_json(l)};
        }
    } else if (s.contains("spawn")) {
        spawn(s);
    } else if (s.contains("drive")) {
        // Before "seconds": a drive step may carry how long to hold the input.
        if (!set_driving_input) throw StepError{"bad step: driving input is not available in this build"};
        set_driving_input(s["drive"]);
        if (s.contains("seconds")) game_.run_seconds(s["seconds"].get<double>());
    } else if (s.contains("autopilot")) {
        if (!set_autopilot) throw StepError{"bad step: the autopilot is not available in this build"};
        if (!s["autopilot"].is_boolean()) throw StepError{"bad step: \"autopilot\" is true or false"};
        set_autopilot(s["autopilot"].get<bool>());
    } else if (s.contains("frames")) {
        game_.run_frames(s["frames"].get<int>());
    } else if (s.contains("seconds")) {
        game_.run_seconds(s["seconds"].get<double>());
    } else if (s.contains("game_seconds")) {
        // Expressed as a clock condition: at 12.5 with "game_seconds" 3, frames run until the
        // clock is at least 15.5. The timeout is counted in fixed frames instead, so it still ends
        // the wait if the game clock is slowed or stopped.
        const double until = eng.time().time + s["game_seconds"].get<double>();
        const double timeout = s.value("timeout", 600.0);
        run_until(Json{{"clock", Json{{"at_least", until}}}}, timeout, "game_seconds");
    } else if (s.contains("until")) {
        run_until(s["until"], s.value("timeout", 30.0), "until");
    } else if (s.contains("expect")) {
        // Lets the conditions see log lines and journal entries produced since the last
        // collection.
        collect_log();
        const Json& e = s["expect"];
        std::string why;
        if (!check(e, why)) throw StepError{"expected " + short_json(e) + "\n  found: " + why};
    } else if (s.contains("click")) {
        engine::Object* o = pick(s["click"]);
        // A player could not press a hidden button, so the step fails instead of invoking it.
        // "call" has no such test and also reaches inactive objects.
        if (!o->active_in_hierarchy()) throw StepError{"cannot click " + o->path() + ": it is not shown"};
        // Without "component", the first component that has a "click" method is used. That also
        // guarantees that find_method on the next line finds it.
        engine::Component* c = pick_component(*o, s.value("component", std::string()), "click");
        c->type()->find_method("click")->invoke(*c, {});
    } else if (s.contains("slider")) {
        engine::Object* o = pick(s["slider"]);
        if (!o->active_in_hierarchy()) throw StepError{"cannot move " + o->path() + ": it is not shown"};
        engine::Component* c = pick_component(*o, s.value("component", std::string()), "set_value");
        c->type()->find_method("set_value")->invoke(*c, s["value"].get<float>());
    } else if (s.contains("call")) {
        engine::Object* o = pick(s["call"]);
        const std::string method = s.value("method", std::string());
        if (method.empty()) throw StepError{"bad step: \"call\" needs \"method\""};
        engine::Component* c = pick_component(*o, s.value("component", std::string()), method);
        const engine::MethodInfo* m = c->type()->find_method(method);
        engine::MethodArg arg;
        if (s.contains("arg")) {
            engine::FieldContext ctx;
            ctx.self = o;
            // Looks up object references inside the argument. An absent object comes back as null
            // instead of a StepError, which leaves the decision to the conversion.
            ctx.resolve = [&](std::string_view p) { return pick(Json(std::string(p)), false); };
            try {
                arg = engine::arg_from_json(m->arg, s["arg"], &ctx);
            } catch (const engine::FieldError& e) {
                throw StepError{std::string("bad step: ") + e.what()};
            }
        }
        m->invoke(*c, arg);
    } else if (s.contains("place")) {
        engine::Object* o = pick(s["place"]);
        // Applied in a fixed order: "at" copies both position and rotation, then "position" and
        // "euler" each replace their part. With "at" and "euler" together, the object stands at
        // the other one's position with its own angles.
        if (s.contains("at")) {
            engine::Object* at = pick(s["at"]);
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
    } else if (s.contains("set_field")) {
        engine::Object* o = pick(s["set_field"]);
        engine::Component* c = pick_component(*o, s.value("component", std::string()));
        const std::string field = s.value("field", std::string());
        const engine::FieldInfo* f = c->type()->find_field(field);
        // Reported as a bad step, and so as exit status 2, because a wrong field name is a mistake
        // in the scenario and not a failed expectation.
        if (!f) throw StepError{"bad step: " + c->describe() + " has no field \"" + field + "\""};
        engine::FieldContext ctx;
        ctx.self = o;
        ctx.types = &eng.types();
        // References in the value can be given as paths or names through resolve, or as numeric
        // ids through resolve_id.
        ctx.resolve = [&](std::string_view p) { return pick(Json(std::string(p)), false); };
        ctx.resolve_id = [&](uint64_t id) { return eng.find_by_id(id); };
        try {
            f->read(c, s["value"], ctx);
        } catch (const engine::FieldError& e) {
            throw StepError{std::string("bad step: ") + e.what()};
        }
    } else if (s.contains("activate")) {
        // Without "active" the object is switched on; "active": false switches it off.
        pick(s["activate"])->set_active(s.value("active", true));
    } else if (s.contains("time_scale")) {
        eng.set_time_scale(s["time_scale"].get<float>());
    } else if (s.contains("dump")) {
        // Taking the dump also empties the since-dump log and journal, so the next dump starts
        // from here. A string names the output file, which is relative to the working directory
        // and not to the scenario.
        const Json dump = state_dump();
        if (s["dump"].is_string()) {
            std::ofstream(s["dump"].get<std::string>()) << dump.dump(2) << "\n";
        } else {
            std::cout << dump.dump(2) << "\n";
        }
    } else if (s.contains("print")) {
        std::cout << s["print"].get<std::string>() << "\n";
    } else {
        throw StepError{"bad step: unknown step " + short_json(s)};
    }
}

// Reads the JSON file named by a step. label receives the resolved path before the file is
// touched, so the errors below and the callers can name it.
Json ScenarioRunner::read_fixture(const Json& spec, std::string& label) {
    if (!spec.is_object() || !spec.contains("file") || !spec["file"].is_string())
        throw StepError{"bad step: a file is given as {\"file\": \"path relative to the scenario\"}"};
    // Normalizing makes "a/../b.json" and "b.json" the same label, which load_scene_file relies on
    // to recognize a scene it has already loaded.
    const std::filesystem::path p = (base_dir_ / spec["file"].get<std::string>()).lexically_normal();
    label = p.string();
    // The error_code overload reports a failed lookup as false instead of throwing a filesystem
    // exception, which run would not catch.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) throw StepError{"cannot open " + label + ": not a file"};
    std::ifstream in(p, std::ios::binary);
    if (!in) throw StepError{"cannot open " + label};
    try {
        return Json::parse(in);
    } catch (const Json::exception& e) {
        throw StepError{label + ": not valid JSON: " + e.what()};
    }
}

// Adds the file to a copy of the engine's build list, installs that list and loads the new entry
// at once.
void ScenarioRunner::load_scene_file(const Json& spec) {
    std::string label;
    // Shared ownership, because the entry's callbacks stay in the build list after this function
    // returns and may need the document again.
    auto doc = std::make_shared<const Json>(read_fixture(spec, label));
    auto& eng = game_.engine();
    // The scene joins the build list under its own name, after the game's scenes, so that the
    // game's loads by name still find their own scenes.
    std::string name = std::filesystem::path(label).stem().string();
    if (doc->is_object() && doc->contains("scene") && (*doc)["scene"].is_string()) name = (*doc)["scene"].get<std::string>();
    // Carries a content error out of the build callback, which catches it so that it does not pass
    // through the engine's loading code. It is shared for the same reason as the document.
    auto error = std::make_shared<std::string>();
    engine::SceneEntry entry;
    entry.name = name;
    entry.prepare = [doc] { return std::static_pointer_cast<const void>(doc); };
    // Captures this, so the runner must live for as long as the engine may build this entry.
    entry.build = [this, doc, label, error](engine::Engine&, const void*) {
        try {
            game_.loader().build_scene(label, *doc);
        } catch (const engine::io::ContentError& e) {
            *error = e.what();
        }
    };
    auto list = eng.build_list();
    int index = -1;
    // A file loaded before takes over its old slot with the newly read document, so repeated loads
    // do not lengthen the list. The remembered index is valid only while nothing else shortens or
    // reorders the list.
    if (auto it = fixture_scenes_.find(label); it != fixture_scenes_.end()) {
        index = it->second;
        list[static_cast<size_t>(index)] = std::move(entry);
    } else {
        index = static_cast<int>(list.size());
        list.push_back(std::move(entry));
        fixture_scenes_[label] = index;
    }
    eng.set_build_list(std::move(list));
    eng.load_scene_now(index);
    // Read after load_scene_now has run the build, when the message is filled if the content was
    // refused.
    if (!error->empty()) throw StepError{"scene not loaded: " + *error};
}

void ScenarioRunner::spawn(const Json& s) {
    auto& eng = game_.engine();
    const Json& what = s["spawn"];
    // The parent and the pose are checked before anything is created, so a mistake in them leaves
    // no half-placed object in the scene.
    engine::Object* parent = s.contains("parent") ? pick(s["parent"]) : nullptr;
    engine::Vec3 pose[2];
    const char* pose_keys[2] = {"position", "euler"};
    for (int i = 0; i < 2; ++i)
        if (s.contains(pose_keys[i]) && !read_vec3(s[pose_keys[i]], pose[i]))
            throw StepError{std::string("bad step: \"") + pose_keys[i] + "\" is [x, y, z]"};
    const std::string name = s.value("name", std::string());
    Json doc;
    std::string label;
    if (!what.is_string()) doc = read_fixture(what, label);
    // One batch around the placement: creation hooks see the final name and pose; Start
    // follows in the next frame, as for any object placed at run time.
    engine::CreationBatch batch(eng);
    engine::Object* made = nullptr;
    try {
        if (what.is_string()) {
            made = &game_.loader().instantiate(what.get<std::string>(), parent);
        } else {
            // Built as a one-object scene file: "/..." references start at the scene's roots.
            const auto roots = game_.loader().build_scene(label, Json{{"objects", Json::array({doc})}});
            if (roots.empty()) throw StepError{label + ": nothing to spawn"};
            made = roots.front();
            // Parented before the local position and angles are set below, so those are relative
            // to the parent, as they are for an object instantiated by name.
            if (parent) made->set_parent(parent, false);
        }
    } catch (const engine::io::ContentError& e) {
        throw StepError{std::string("cannot spawn: ") + e.what()};
    }
    if (!name.empty()) made->set_name(name);
    if (s.contains("position")) made->set_local_position(pose[0]);
    if (s.contains("euler")) made->set_local_euler(pose[1]);
}

// Finds what a condition is about and returns its present value, with a description in what for
// the failure message. The first subject key in this order wins; keys such as "name" and
// "component" only refine it. has turns false when no subject is recognized, because null is
// itself a legal value.
Json ScenarioRunner::subject_value(const Json& c, std::string& what, bool& has) {
    auto& eng = game_.engine();
    has = true;
    if (c.contains("key")) {
        const std::string k = c["key"].get<std::string>();
        what = "key " + k;
        auto v = game_.store().get(k);
        // A key that is not stored reads as null, which is what the "missing" comparison tests.
        return v ? store_value(*v) : Json(nullptr);
    }
    if (c.contains("scene")) {
        what = "scene";
        // The kind of the expected value chooses what is read: a number is compared with the
        // scene's index, a string with its name.
        return c["scene"].is_number() ? Json(eng.active_scene_index()) : Json(eng.active_scene_name());
    }
    if (c.contains("time_scale")) {
        what = "time scale";
        return eng.time_scale();
    }
    if (c.contains("clock")) {
        what = "game clock";
        return eng.time().time;
    }
    if (c.contains("active")) {
        engine::Object* o = pick(c["active"], false);
        what = "active " + short_json(c["active"]);
        // An absent object counts as not active, so waiting for a screen that has not been created
        // yet does not fail the step.
        return o ? o->active_in_hierarchy() : false;
    }
    if (c.contains("exists")) {
        what = "exists " + short_json(c["exists"]);
        return pick(c["exists"], false) != nullptr;
    }
    if (c.contains("enabled")) {
        engine::Object* o = pick(c["enabled"]);
        engine::Component* comp = pick_component(*o, c.value("component", std::string()));
        what = comp->describe() + " enabled";
        return comp->enabled();
    }
    for (const Readout& r : k_readouts) {
        // The std::string makes this a comparison of characters; two const char* would be compared
        // by address.
        const std::string shorthand = r.dump_key == std::string("texts")     ? "text"
                                      : r.dump_key == std::string("sliders") ? "slider"
                                      : r.dump_key == std::string("fills")   ? "fill"
                                                                             : "interactable";
        if (c.contains(shorthand)) {
            engine::Object* o = pick(c[shorthand]);
            engine::Component* comp = pick_component(*o, r.component);
            what = shorthand + " of " + o->path();
            return field_value(*comp, r.field);
        }
    }
    if (c.contains("field")) {
        engine::Object* o = pick(c["field"]);
        engine::Component* comp = pick_component(*o, c.value("component", std::string()));
        const std::string name = c.value("name", std::string());
        what = comp->describe() + "." + name;
        if (!comp->type() || !comp->type()->find_field(name))
            throw StepError{"bad step: " + comp->describe() + " has no field \"" + name + "\""};
        return field_value(*comp, name);
    }
    if (c.contains("position")) {
        engine::Object* o = pick(c["position"]);
        what = "position of " + o->path();
        const auto p = o->position();
        return Json::array({p.x, p.y, p.z});
    }
    if (c.contains("log")) {
        const std::string needle = c["log"].get<std::string>();
        what = "log line containing \"" + needle + "\"";
        // Searches everything since the start, so a line already printed by a dump still counts.
        // The callers of check collect the log first.
        for (const auto& l : log_since_start_)
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }
    if (c.contains("journal")) {
        const std::string channel = c["journal"].get<std::string>();
        const std::string name = c.value("name", std::string());
        what = channel + " entries named \"" + name + "\"";
        int n = 0;
        // Adds 1 for each matching entry, giving a count that can be compared, as in {"at_least":
        // 2}. An empty name counts every entry of the channel.
        for (const auto& e : journal_since_start_) n += e.channel == channel && (name.empty() || e.name == name);
        return n;
    }
    has = false;
    return nullptr;
}

// Tests a value against a plain expectation or an object of operators. On failure, why receives
// the value found.
bool ScenarioRunner::compare(const Json& found, const Json& expected, std::string& why) {
    // Lets a boolean count as 1 or 0. Any other kind that is not a number makes get throw, which
    // run reports as a bad step.
    auto num = [](const Json& j) { return j.is_boolean() ? (j.get<bool>() ? 1.0 : 0.0) : j.get<double>(); };
    if (!expected.is_object()) {
        // Two numbers match within 1e-6, so float rounding does not fail a test. Other kinds must
        // be equal, so true does not match 1.
        const bool ok = (found.is_number() && expected.is_number()) ? std::abs(num(found) - num(expected)) <= 1e-6 : found == expected;
        if (!ok) why = short_json(found);
        return ok;
    }
    // Every operator in the object has to hold, which makes ranges possible: {"at_least": 2,
    // "below": 5} accepts 4 and refuses 5.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const std::string& op = it.key();
        const Json& v = it.value();
        bool ok = true;
        // Not a test of its own, but the tolerance that "near" reads.
        if (op == "within") continue;
        if (op == "equals") ok = compare(found, v, why);
        else if (op == "not") ok = !compare(found, v, why);
        else if (op == "missing") ok = found.is_null() == v.get<bool>();
        else if (op == "contains") ok = found.is_string() && found.get<std::string>().find(v.get<std::string>()) != std::string::npos;
        else if (!found.is_number() && !found.is_array()) ok = false;
        else if (op == "above") ok = num(found) > num(v);
        else if (op == "below") ok = num(found) < num(v);
        else if (op == "at_least") ok = num(found) >= num(v);
        else if (op == "at_most") ok = num(found) <= num(v);
        else if (op == "near") {
            const double tol = expected.value("within", 1e-3);
            // Arrays of equal length are compared by straight-line distance, not element by
            // element: [0.3, 0.4, 0] is 0.5 from the origin, so it is near [0, 0, 0] with "within"
            // 0.5 but not with 0.4.
            if (v.is_array() && found.is_array() && v.size() == found.size()) {
                double d2 = 0;
                for (size_t i = 0; i < v.size(); ++i) d2 += std::pow(num(found[i]) - num(v[i]), 2);
                ok = std::sqrt(d2) <= tol;
            } else {
                ok = found.is_number() && std::abs(num(found) - num(v)) <= tol;
            }
        } else {
            throw StepError{"bad step: unknown comparison \"" + op + "\""};
        }
        if (!ok) {
            why = short_json(found);
            return false;
        }
    }
    return true;
}

// Evaluates a condition, calling itself for lists and for "all", "any" and "not". A failed
// condition returns false with the reason in why, while a malformed one throws, so run_until stops
// at once instead of waiting for its timeout.
bool ScenarioRunner::check(const Json& c, std::string& why) {
    if (c.is_array()) {
        // Stops at the first condition that fails, whose reason is then the one reported. An empty
        // list holds.
        for (const Json& x : c)
            if (!check(x, why)) return false;
        return true;
    }
    if (!c.is_object()) throw StepError{"bad step: a condition is a JSON object"};
    if (c.contains("all")) return check(c["all"], why);
    if (c.contains("any")) {
        // Reasons of failed alternatives are kept apart and only the last is reported. An empty
        // "any" fails.
        std::string w;
        for (const Json& x : c["any"])
            if (check(x, w)) return true;
        why = "none held; last: " + w;
        return false;
    }
    // A negation only when "not" is the sole key; beside other keys it does not negate the
    // condition.
    if (c.contains("not") && c.size() == 1) {
        std::string w;
        if (check(c["not"], w)) {
            why = "it held";
            return false;
        }
        return true;
    }
    std::string what;
    bool has = false;
    const Json found = subject_value(c, what, has);
    if (!has) throw StepError{"bad step: unknown condition " + short_json(c)};
    // Subjects that carry their expectation as their own value: {"scene": "GamePlay"}, {"time_scale": 0.2}.
    Json expected;
    // An explicit "is" comes first. Subjects without an expectation of their own default to true,
    // so {"active": "/Menu"} asks for it to be shown and adding "is": false asks for the opposite.
    if (c.contains("is")) expected = c["is"];
    else if (c.contains("scene")) expected = c["scene"];
    else if (c.contains("time_scale")) expected = c["time_scale"];
    else if (c.contains("clock")) expected = c["clock"];
    else expected = true;
    std::string w;
    if (compare(found, expected, w)) return true;
    why = what + " is " + w;
    return false;
}

// Builds the dump from the current state plus the log and journal entries since the previous dump.
// It is not a pure read, since those entries are cleared and appear in one dump only.
Json ScenarioRunner::state_dump() {
    collect_log();
    auto& eng = game_.engine();
    Json d;
    d["scene"] = eng.active_scene_name();
    d["scene_index"] = eng.active_scene_index();
    d["time_scale"] = eng.time_scale();
    d["clock"] = eng.time().time;
    d["frame"] = eng.time().frame_count;
    Json keys = Json::object();
    for (const auto& [k, v] : game_.store().entries()) keys[k] = store_value(v);
    d["keys"] = keys;
    Json objects = Json::array();
    // A std::function because the lambda has to call itself. An inactive object ends the walk
    // there, so its children are not listed either.
    std::function<void(engine::Object&)> walk = [&](engine::Object& o) {
        if (!o.active_in_hierarchy()) return;
        objects.push_back(o.path());
        for (engine::Object* c : o.children()) walk(*c);
    };
    for (engine::Object* r : eng.roots()) walk(*r);
    d["objects"] = objects;
    for (const Readout& r : k_readouts) {
        Json m = Json::object();
        // Keyed by path, so components whose objects share a path also share one entry, and the
        // last one visited stays.
        for (engine::Component* c : eng.find_components_by_type_name(r.component)) m[c->object().path()] = field_value(*c, r.field);
        d[r.dump_key] = m;
    }
    d["log"] = log_since_dump_;
    log_since_dump_.clear();
    for (const char* channel : {"analytics", "ads"}) {
        Json list = Json::array();
        for (const auto& e : journal_since_dump_)
            if (e.channel == channel) list.push_back(Json{{"name", e.name}, {"params", e.params}, {"time", e.game_time}});
        d[channel] = list;
    }
    // Cleared after both channels have been listed. Entries of other channels are dropped from
    // this list too, but "journal" conditions still find them in the since-start list.
    journal_since_dump_.clear();
    return d;
}

}  // namespace app
