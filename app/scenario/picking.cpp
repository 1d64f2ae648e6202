// How a step names an object and one of its components.
#include "app/scenario/scenario_runner.h"

namespace app {

// In an object target the first key present decides, in the order path, tag, name, type; the
// others are ignored. With required false a target that matches nothing returns null, but one that
// is neither string nor object is still a bad step.
engine::Object* ScenarioRunner::pick(const Json& target, bool required) {
    auto& eng = engine();
    engine::Object* o = nullptr;
    if (target.is_string()) {
        const std::string s = target.get<std::string>();
        o = !s.empty() && s.front() == '/' ? eng.find_by_path(s) : eng.find_by_name(s, true);
    } else if (target.is_object()) {
        if (target.contains("path")) o = eng.find_by_path(target["path"].get<std::string>());
        else if (target.contains("tag")) o = eng.find_by_tag(target["tag"].get<std::string>());
        else if (target.contains("name")) o = eng.find_by_name(target["name"].get<std::string>(), true);
        else if (target.contains("type")) {
            auto list = eng.find_components_by_type_name(target["type"].get<std::string>(), true);
            // Of several matches the first in the engine's list is taken.
            if (!list.empty()) o = &list.front()->object();
        }
    } else {
        bad_step("an object is picked by \"/path\", name, {\"tag\"}, {\"name\"} or {\"type\"}");
    }
    if (!o && required) {
        std::string what = target.dump();
        // 157 characters and the three dots make 160.
        if (what.size() > 160) what = what.substr(0, 157) + "...";
        fail_step("no object " + what);
    }
    return o;
}

// Returns the first live component that passes both filters; an empty type or method filters
// nothing. It never returns null, since no match throws. The object keeps ownership.
engine::Component* ScenarioRunner::pick_component(engine::Object& o, const std::string& type,
                                                  const std::string& method) {
    for (const auto& c : o.components()) {
        // A destroyed component can still be in the list, and one without type information cannot
        // be matched.
        if (c->is_destroyed() || !c->type()) continue;
        if (!type.empty() && !c->type()->is_a(engine().types().find(type))) continue;
        if (!method.empty() && !c->type()->find_method(method)) continue;
        return c.get();
    }
    fail_step("object " + o.path() + " has no component " + (type.empty() ? std::string("") : type + " ") +
              (method.empty() ? std::string() : "with method " + method));
}

}  // namespace app
