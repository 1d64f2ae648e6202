// The scenario loop: reading the file, running each step through the tables, checking conditions,
// and the state dump. Every failure names the step, what was expected and what was found.
#include "app/scenario/scenario_runner.h"

#include <cmath>
#include <iostream>

#include "engine/core/log.h"
#include "engine/device/recording_device_services.h"
#include "engine/io/json_file.h"

namespace app {

using Json = nlohmann::json;

namespace {

// Steps nest conditions a few levels deep. Files are read with the engine's nesting limit; a
// scenario given as a value is held to the same before anything walks it recursively (printing
// it, copying it, checking it).
constexpr size_t k_max_depth = engine::io::max_json_depth;

// Walks with its own stack instead of recursion, so that a very deep value cannot exhaust the call
// stack during the very check meant to prevent that. The root is level 1 and only arrays and
// objects count: with limit 2, [[1]] passes and [[[]]] does not.
bool deeper_than(const Json& root, size_t limit) {
    std::vector<std::pair<const Json*, size_t>> todo{{&root, 1}};
    while (!todo.empty()) {
        auto [j, depth] = todo.back();
        todo.pop_back();
        if (!j->is_structured()) continue;
        if (depth > limit) return true;
        for (const auto& child : *j) todo.push_back({&child, depth + 1});
    }
    return false;
}

// Keeps messages to one readable line: past 160 characters, the first 157 and three dots.
std::string short_json(const Json& j) {
    std::string s = j.dump();
    return s.size() > 160 ? s.substr(0, 157) + "..." : s;
}

Json store_value(const engine::SettingsStore::Value& v) {
    return std::visit([](const auto& x) { return Json(x); }, v);
}

// UI readouts of the dump: component type and the field it shows.
struct Readout {
    const char* dump_key;
    const char* component;
    const char* field;
};
// Each row becomes one key of the dump, mapping object paths to the field's value. Components and
// fields are found by name through the type registry, so a new readout needs only a row here.
const Readout k_readouts[] = {
    {"texts", "Text", "text"},
    {"sliders", "Slider", "value"},
    {"fills", "Image", "fill_amount"},
    {"buttons", "Button", "interactable"},
};

// Journal channels the dump lists.
const char* const k_dump_channels[] = {"analytics", "ads", "remote", "sound", "device"};

// Null when the component has no type information or no such field. Here write turns the field
// into JSON; it does not change the component.
Json field_value(engine::Component& c, const std::string& field) {
    if (!c.type()) return nullptr;
    const engine::FieldInfo* f = c.type()->find_field(field);
    if (!f) return nullptr;
    return f->write(&c);
}

// fmod leaves a value between -360 and 360 with the sign of d, so one correction is enough: 350
// becomes -10, -190 becomes 170. The result lies in -180 to 180, both ends included.
double wrapped_degrees(double d) {
    d = std::fmod(d, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return d;
}

}  // namespace

// The order of registration matters: when a step or condition names several kinds and no option
// rule settles it, the first added wins.
ScenarioRunner::ScenarioRunner(GameApp& game) : game_(game) {
    add_core_steps(registry_);
    add_input_steps(registry_);
    add_core_subjects(registry_);
    add_object_subjects(registry_);
    // Headless, every device call goes to the "device" journal.
    if (auto* rec = dynamic_cast<engine::device::RecordingDeviceServices*>(&game_.device())) {
        // The callback holds this runner's address, so the destructor has to take it back before
        // the device services can call it again.
        rec->set_on_call([this](const engine::device::DeviceCall& call) {
            engine().journal().record("device", call.name, Json{{"args", call.args}, {"result", call.result}},
                                      engine().time().time);
        });
    }
    // A starting point, so that scene_changed is false until another scene loads.
    loads_at_frame_start_ = engine().scene_load_count();
}

ScenarioRunner::~ScenarioRunner() {
    if (auto* rec = dynamic_cast<engine::device::RecordingDeviceServices*>(&game_.device())) rec->set_on_call({});
}

// Moves new log lines and journal entries into two sets of lists. state_dump empties the
// since-dump ones, and the since-start ones are left alone there, so a reader can choose either
// span.
void ScenarioRunner::collect_log() {
    for (auto& l : engine::take_captured_log()) {
        log_since_start_.push_back(l);
        log_since_dump_.push_back(l);
    }
    for (auto& e : engine().journal().take()) {
        journal_since_start_.push_back(e);
        journal_since_dump_.push_back(e);
    }
}

int ScenarioRunner::run_file(const std::filesystem::path& file) {
    // read_named_file resolves against this folder. A scenario passed straight to run leaves it as
    // it was.
    base_dir_ = file.parent_path();
    Json doc;
    try {
        doc = engine::io::read_json_file(file);
    } catch (const engine::io::JsonError& e) {
        std::cerr << "scenario " << file << ": " << e.what() << "\n";
        return 2;
    }
    return run(doc, file.filename().string());
}

// Runs the steps in order and stops at the first that fails. Returns 0 when all passed, 1 for an
// expectation that failed, 2 for a scenario that is itself wrong.
int ScenarioRunner::run(const Json& scenario, const std::string& name) {
    engine::set_log_capture(true);
    // Drops lines captured earlier, so they do not show up as this scenario's log.
    engine::take_captured_log();
    if (deeper_than(scenario, k_max_depth)) {
        std::cerr << "scenario " << name << ": nested more than " << k_max_depth << " levels deep\n";
        return 2;
    }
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
    // Raised before each step runs, so messages count from 1 and the final value is the number of
    // steps. An empty list passes with 0.
    size_t index = 0;
    for (const Json& s : *steps) {
        ++index;
        try {
            // Two levels of try are needed: bad_step throws from inside the inner handler, and a
            // catch beside that handler would not receive it. The outer one handles both kinds of
            // error alike.
            try {
                step(s);
            } catch (const Json::exception& e) {
                // A value of the wrong JSON type somewhere in the step.
                bad_step(e.what());
            }
        } catch (const ScenarioError& e) {
            // Fetches what the failing step itself logged, before the recent lines are printed.
            collect_log();
            std::cerr << "scenario " << name << ": step " << index << " " << short_json(s) << "\n  " << e.message
                      << "\n";
            if (!log_since_dump_.empty()) {
                std::cerr << "  recent log:\n";
                // The last 12 lines at most: with 20 lines printing starts at index 8.
                const size_t from = log_since_dump_.size() > 12 ? log_since_dump_.size() - 12 : 0;
                for (size_t i = from; i < log_since_dump_.size(); ++i) std::cerr << "    " << log_since_dump_[i] << "\n";
            }
            // The exit code rests on the message's first words, so a message passed to fail_step
            // must not begin with "bad step" unless exit 2 is meant.
            return e.message.rfind("bad step", 0) == 0 ? 2 : 1;
        }
    }
    collect_log();
    std::cout << "scenario " << name << ": " << index << " steps passed\n";
    return 0;
}

void ScenarioRunner::step(const Json& s) {
    if (!s.is_object()) bad_step("each step is a JSON object");
    const StepKind* kind = registry_.step_for(s);
    if (!kind) bad_step("unknown step " + short_json(s));
    kind->run(*this, s);
}

// Time in a scenario passes through here: run_seconds and run_until both end in this loop. Zero or
// a negative count runs nothing.
void ScenarioRunner::run_frames(int frames) {
    for (int i = 0; i < frames; ++i) {
        for (const auto& hook : frame_hooks_) hook();
        // Taken after the hooks and just before the frame, so scene_changed tells of loads counted
        // during the latest frame or since it, not of those a hook has already made.
        loads_at_frame_start_ = engine().scene_load_count();
        game_.frame();
    }
}

void ScenarioRunner::run_seconds(double seconds) {
    // Adding 0.5 before the cast rounds to the nearest frame: time worth 2.4 frames runs 2, 2.6
    // runs 3.
    run_frames(static_cast<int>(seconds / engine::Time::k_headless_frame + 0.5));
}

bool ScenarioRunner::scene_changed() const { return game_.engine().scene_load_count() != loads_at_frame_start_; }

// Checks before running each frame, so a condition that already holds costs no time, and a timeout
// of 0 still gets one check. Frames are counted, not real time.
void ScenarioRunner::run_until(const Json& condition, double timeout, const std::string& label) {
    // isfinite is needed for NaN, which the comparison with 0 would let through.
    if (!std::isfinite(timeout) || timeout < 0) bad_step("\"timeout\" is a number of seconds, 0 or more");
    // Bounds the value before it is cast to int below, since casting a double outside int's range
    // is undefined.
    if (timeout > 1e7) bad_step("\"timeout\" is too long (at most 10000000 s)");
    const double frames = timeout / engine::Time::k_headless_frame + 0.5;
    const int max_frames = static_cast<int>(frames);
    std::string why;
    for (int i = 0; i <= max_frames; ++i) {
        // Brings in the last frame's log and journal first, for conditions that read them.
        collect_log();
        if (check(condition, why)) return;
        run_frames(1);
    }
    fail_step(label + ": not reached within " + std::to_string(timeout) + " s: " + why);
}

engine::FieldContext ScenarioRunner::field_context(engine::Object& self) {
    engine::FieldContext ctx;
    ctx.self = &self;
    ctx.types = &engine().types();
    // Not required, so a reference that matches nothing resolves to null instead of failing the
    // step. The lambdas hold this runner, so the context must not outlive it.
    ctx.resolve = [this](std::string_view p) { return pick(Json(std::string(p)), false); };
    ctx.resolve_id = [this](uint64_t id) { return engine().find_by_id(id); };
    return ctx;
}

// A malformed reference is a bad step (exit 2); a file that cannot be read or parsed fails the
// step (exit 1). An absolute path replaces the scenario's folder.
Json ScenarioRunner::read_named_file(const Json& named, std::string& label) const {
    if (!named.is_object() || !named.contains("file") || !named["file"].is_string())
        bad_step("a file is given as {\"file\": \"path relative to the scenario\"}");
    const std::filesystem::path p = (base_dir_ / named["file"].get<std::string>()).lexically_normal();
    // Set before reading, so the error below can name the file.
    label = p.string();
    try {
        return engine::io::read_json_file(p);
    } catch (const engine::io::JsonError& e) {
        fail_step(label + ": " + e.what());
    }
}

int ScenarioRunner::fixture_scene_index(const std::filesystem::path& file, const std::string& scene_name,
                                        engine::SceneEntry entry) {
    // The scene joins the build list under its own name, after the game's scenes, so that the
    // game's loads by name still find their own scenes.
    entry.name = scene_name;
    // A copy: it is edited here and handed back whole through set_build_list.
    auto list = engine().build_list();
    int index = -1;
    if (auto it = fixture_scenes_.find(file.string()); it != fixture_scenes_.end()) {
        index = it->second;
        // A file used again overwrites its own entry, so its index stays the same and the list
        // does not grow. With five scenes in the list, the first fixture gets 5, a second file 6,
        // and the first again 5. This relies on nobody shortening or reordering the list in
        // between.
        list[static_cast<size_t>(index)] = std::move(entry);
    } else {
        index = static_cast<int>(list.size());
        list.push_back(std::move(entry));
        fixture_scenes_[file.string()] = index;
    }
    engine().set_build_list(std::move(list));
    return index;
}

Json ScenarioRunner::resolve_kept(const Json& v) const {
    // Only an object with "kept" as its single key is a reference; anything else is returned as it
    // is. The saved value is not resolved a second time.
    if (v.is_object() && v.size() == 1 && v.contains("kept")) {
        const Json& n = v["kept"];
        if (!n.is_string()) bad_step("\"kept\" names a value saved by a keep step");
        auto it = kept_.find(n.get<std::string>());
        if (it == kept_.end()) bad_step("no kept value \"" + n.get<std::string>() + "\" (keep it first)");
        return it->second;
    }
    return v;
}

// Without operators the two values must be equal. With an object of operators all of them must
// hold, and the first that does not ends the comparison with the found value in `why`.
bool ScenarioRunner::compare(const Json& found, const Json& expected_in, std::string& why, bool angles) {
    // Booleans count as 1 and 0 for the ordering operators. Other non-numbers throw a JSON
    // exception, which becomes a bad step.
    auto num = [](const Json& j) { return j.is_boolean() ? (j.get<bool>() ? 1.0 : 0.0) : j.get<double>(); };
    // Noted before resolving: a kept value may itself be an object, and it has to be compared
    // whole, not read as a set of operators.
    const bool is_kept = expected_in.is_object() && expected_in.size() == 1 && expected_in.contains("kept");
    const Json expected = resolve_kept(expected_in);
    if (is_kept || !expected.is_object()) {
        // The tolerance absorbs float rounding: 0.1 stored as a float reads back as about
        // 0.1000000015 and still equals 0.1. Other types compare exactly, so 1 does not equal
        // true.
        const bool ok = (found.is_number() && expected.is_number()) ? std::abs(num(found) - num(expected)) <= 1e-6 : found == expected;
        if (!ok) why = short_json(found);
        return ok;
    }
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const std::string& op = it.key();
        const Json v = resolve_kept(it.value());
        bool ok = true;
        // Not a comparison of its own; "near" reads it as its tolerance.
        if (op == "within") continue;
        // Passes the unresolved value on, so that the inner call can still see a "kept" reference
        // and treat it as above.
        if (op == "equals") ok = compare(found, it.value(), why, angles);
        else if (op == "not") ok = !compare(found, it.value(), why, angles);
        else if (op == "missing") ok = found.is_null() == v.get<bool>();
        else if (op == "contains") ok = found.is_string() && found.get<std::string>().find(v.get<std::string>()) != std::string::npos;
        else if (!found.is_number() && !found.is_array()) ok = false;
        else if (op == "above") ok = num(found) > num(v);
        else if (op == "below") ok = num(found) < num(v);
        else if (op == "at_least") ok = num(found) >= num(v);
        else if (op == "at_most") ok = num(found) <= num(v);
        else if (op == "near") {
            // 0.001 unless "within" is given, which may be a kept value too.
            const double tol = num(resolve_kept(expected.value("within", Json(1e-3))));
            auto diff = [&](const Json& a, const Json& b) {
                const double d = num(a) - num(b);
                return angles ? wrapped_degrees(d) : d;
            };
            // The tolerance applies to the straight distance, not to each element: differences of
            // 3, 4 and 0 give 5. A found array of another length drops to the branch below and
            // fails, as it is not a number.
            if (v.is_array() && found.is_array() && v.size() == found.size()) {
                double d2 = 0;
                for (size_t i = 0; i < v.size(); ++i) d2 += std::pow(diff(found[i], v[i]), 2);
                ok = std::sqrt(d2) <= tol;
            } else {
                ok = found.is_number() && std::abs(diff(found, v)) <= tol;
            }
        } else {
            bad_step("unknown comparison \"" + op + "\"");
        }
        if (!ok) {
            why = short_json(found);
            return false;
        }
    }
    return true;
}

// A list, and "all", hold when every part holds, so an empty list holds while an empty "any" does
// not. `why` is written only on failure.
bool ScenarioRunner::check(const Json& c, std::string& why) {
    if (c.is_array()) {
        for (const Json& x : c)
            if (!check(x, why)) return false;
        return true;
    }
    if (!c.is_object()) bad_step("a condition is a JSON object");
    if (c.contains("all")) return check(c["all"], why);
    if (c.contains("any")) {
        std::string w;
        for (const Json& x : c["any"])
            if (check(x, w)) return true;
        why = "none held; last: " + w;
        return false;
    }
    // Only a lone "not" negates a condition; with other keys beside it the object goes to the
    // subject lookup. A "not" inside "is" is compare's operator.
    if (c.contains("not") && c.size() == 1) {
        std::string w;
        if (check(c["not"], w)) {
            why = "it held";
            return false;
        }
        return true;
    }
    const SubjectKind* kind = registry_.subject_for(c);
    if (!kind) bad_step("unknown condition " + short_json(c));
    std::string what;
    const Json found = kind->read(*this, c, what);
    Json expected;
    // "is" comes first, then the subject's own value where the kind allows it, and otherwise true.
    if (c.contains("is")) expected = c["is"];
    else if (kind->self_expected) expected = c[kind->name];
    else expected = true;
    std::string w;
    if (compare(found, expected, w, kind->angles)) return true;
    why = what + " is " + w;
    return false;
}

// Log and journal lists cover the time since the previous dump and are emptied here, so taking a
// dump changes what the next one shows. The rest is the state at this moment.
Json ScenarioRunner::state_dump() {
    collect_log();
    auto& eng = engine();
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
    // Pushed in reverse so that the first root is popped first. With the children reversed
    // likewise, the list comes out parent before children, in scene order.
    std::vector<engine::Object*> todo(eng.roots().rbegin(), eng.roots().rend());
    while (!todo.empty()) {
        engine::Object* o = todo.back();
        todo.pop_back();
        // Skips the whole subtree, since its children are pushed only further down.
        if (!o->active_in_hierarchy()) continue;
        objects.push_back(o->path());
        const auto& children = o->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) todo.push_back(*it);
    }
    d["objects"] = objects;
    for (const Readout& r : k_readouts) {
        Json m = Json::object();
        // Keyed by path: when two such components share a path, the later one's value stands.
        for (engine::Component* c : eng.find_components_by_type_name(r.component)) m[c->object().path()] = field_value(*c, r.field);
        d[r.dump_key] = m;
    }
    d["log"] = log_since_dump_;
    // The log in a failure report comes from this list too, so it goes back no further than the
    // last dump.
    log_since_dump_.clear();
    for (const char* channel : k_dump_channels) {
        Json list = Json::array();
        for (const auto& e : journal_since_dump_)
            if (e.channel == channel) list.push_back(Json{{"name", e.name}, {"params", e.params}, {"time", e.game_time}});
        // Set even when empty, so each listed channel has its key in the dump.
        d[channel] = list;
    }
    // Drops entries of unlisted channels as well; those remain in journal_since_start_.
    journal_since_dump_.clear();
    return d;
}

}  // namespace app
