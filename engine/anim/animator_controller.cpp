// Reading and checking animator controller files.
#include "engine/anim/animator_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation_clip.h"

namespace engine::anim {

using Json = nlohmann::json;

// Turns a controller's JSON into states, parameters and transitions that refer to each other by
// index, so the animator does no name lookups while testing them. from_json reads parameters
// first, then states, then transitions, because each transition is resolved through the two find
// methods against what has been read so far. Anything that does not fit throws AnimContentError
// with a path to the place at fault, and since the controller is built in a local, a failed read
// hands nothing back.
int AnimatorController::find_state(std::string_view state) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == state) return static_cast<int>(i);
    return -1;
}

// Matches the exact, case-sensitive name and gives -1 if there is none. The reader uses that
// result both to refuse duplicates and to report unknown names.
int AnimatorController::find_parameter(std::string_view parameter) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == parameter) return static_cast<int>(i);
    return -1;
}

namespace {

float number(const Json& j, const std::string& where) {
    // The type test must come first, since get<double>() throws the JSON library's own error on
    // anything but a number, without saying where in the file it was.
    if (!j.is_number() || !std::isfinite(j.get<double>()))
        throw AnimContentError(where + ": expected a number, found " + j.dump());
    return j.get<float>();
}

std::string text(const Json& j, const char* key, const std::string& where) {
    // The contains test guards the lookup: indexing a const JSON object with an absent key is not
    // allowed. It is also false for values that are not objects.
    if (!j.contains(key) || !j[key].is_string() || j[key].get<std::string>().empty())
        throw AnimContentError(where + ": \"" + key + "\" must be a non-empty string");
    return j[key].get<std::string>();
}

Parameter read_parameter(const Json& j, const std::string& where) {
    if (!j.is_object()) throw AnimContentError(where + ": a parameter is {\"name\", \"type\", \"default\"}");
    Parameter p;
    p.name = text(j, "name", where);
    // From here on, errors name the parameter instead of giving only its position in the list.
    const std::string pw = where + " \"" + p.name + "\"";
    const std::string type = text(j, "type", pw);
    if (type == "int") p.type = ParamType::Int;
    else if (type == "float") p.type = ParamType::Float;
    else if (type == "bool") p.type = ParamType::Bool;
    else if (type == "trigger") p.type = ParamType::Trigger;
    else throw AnimContentError(pw + ": unknown type \"" + type + "\" (int, float, bool, trigger)");
    if (j.contains("default")) {
        const Json& d = j["default"];
        // Fills only the field that matches the type. Without a default, the parameter keeps the
        // value Parameter starts with.
        switch (p.type) {
            case ParamType::Int:
                // The library tells integers from floats by how they are written, so 2 passes and
                // 2.0 is refused.
                if (!d.is_number_integer()) throw AnimContentError(pw + ": default must be a whole number");
                p.int_value = d.get<int>();
                break;
            case ParamType::Float: p.float_value = number(d, pw + ": default"); break;
            case ParamType::Bool:
                if (!d.is_boolean()) throw AnimContentError(pw + ": default must be true or false");
                p.bool_value = d.get<bool>();
                break;
            // A trigger is an event raised at run time, so a default is refused, whatever its
            // value.
            case ParamType::Trigger: throw AnimContentError(pw + ": a trigger has no default");
        }
    }
    return p;
}

// Needs the controller's parameters to be complete, as it stores the parameter's index and checks
// the operator against its type.
Condition read_condition(const Json& j, const AnimatorController& c, const std::string& where) {
    if (!j.is_object()) throw AnimContentError(where + ": a condition is {\"parameter\", \"op\", \"value\"}");
    Condition cond;
    const std::string name = text(j, "parameter", where);
    cond.parameter = c.find_parameter(name);
    if (cond.parameter < 0) throw AnimContentError(where + ": unknown parameter \"" + name + "\"");
    const ParamType type = c.parameters[static_cast<size_t>(cond.parameter)].type;
    const std::string op = text(j, "op", where);
    if (op == "equals") cond.op = ConditionOp::Equals;
    else if (op == "not_equals") cond.op = ConditionOp::NotEquals;
    else if (op == "greater") cond.op = ConditionOp::Greater;
    else if (op == "less") cond.op = ConditionOp::Less;
    else if (op == "true") cond.op = ConditionOp::True;
    else if (op == "false") cond.op = ConditionOp::False;
    else throw AnimContentError(where + ": unknown op \"" + op + "\" (equals, not_equals, greater, less, true, false)");

    const bool numeric = type == ParamType::Int || type == ParamType::Float;
    const bool compares = cond.op != ConditionOp::True && cond.op != ConditionOp::False;
    // Numbers need a comparison, while bools and triggers need true or false. An int with "true"
    // and a bool with "greater" both fail here. The animator relies on this: its numeric branch
    // does not handle True, and its other branch reads any operator except True as False.
    if (numeric != compares)
        throw AnimContentError(where + ": op \"" + op + "\" does not fit parameter \"" + name + "\"" +
                               (numeric ? " (a number: equals, not_equals, greater, less)" : " (true or false)"));
    if (type == ParamType::Trigger && cond.op == ConditionOp::False)
        throw AnimContentError(where + ": a trigger condition is \"true\"");
    // For true and false the operator says it all, so a "value" given with them is ignored.
    if (compares) {
        if (!j.contains("value")) throw AnimContentError(where + ": \"value\" is missing");
        if (type == ParamType::Int && !j["value"].is_number_integer())
            throw AnimContentError(where + ": int parameter \"" + name + "\" compares with a whole number");
        cond.value = number(j["value"], where + ": value");
    }
    return cond;
}

}  // namespace

// has_clip may be empty, in which case clip names go unchecked here and an unknown one only shows
// up when an animator takes the controller.
AnimatorController AnimatorController::from_json(const Json& j, std::string name,
                                                 const std::function<bool(std::string_view)>& has_clip) {
    AnimatorController c;
    c.name = std::move(name);
    const std::string where = "controller \"" + c.name + "\"";
    if (!j.is_object()) throw AnimContentError(where + ": expected {\"states\", \"parameters\", \"transitions\"}");

    if (j.contains("parameters")) {
        if (!j["parameters"].is_array()) throw AnimContentError(where + ": \"parameters\" must be a list");
        for (size_t i = 0; i < j["parameters"].size(); ++i) {
            Parameter p = read_parameter(j["parameters"][i], where + ": parameter " + std::to_string(i));
            // Checked before the push, or the parameter would find itself. Lookups return the
            // first match, so a second one of the same name could never be reached.
            if (c.find_parameter(p.name) >= 0)
                throw AnimContentError(where + ": parameter \"" + p.name + "\" is listed twice");
            c.parameters.push_back(std::move(p));
        }
    }

    if (!j.contains("states") || !j["states"].is_array() || j["states"].empty())
        throw AnimContentError(where + ": \"states\" must be a non-empty list");
    for (size_t i = 0; i < j["states"].size(); ++i) {
        const Json& sj = j["states"][i];
        std::string sw = where + ": state " + std::to_string(i);
        if (!sj.is_object()) throw AnimContentError(sw + ": a state is {\"name\", \"clip\", \"speed\", \"loop\"}");
        AnimState s;
        s.name = text(sj, "name", sw);
        sw = where + ": state \"" + s.name + "\"";
        // Reserved because "from" in a transition reads it as a wildcard, so a state of that name
        // could not be left by a transition of its own.
        if (s.name == "any") throw AnimContentError(sw + ": \"any\" names every state in transitions");
        if (c.find_state(s.name) >= 0) throw AnimContentError(sw + ": listed twice");
        // A state may go without a clip; the animator then poses nothing and treats it as one
        // second long.
        if (sj.contains("clip")) {
            s.clip = text(sj, "clip", sw);
            if (has_clip && !has_clip(s.clip)) throw AnimContentError(sw + ": unknown clip \"" + s.clip + "\"");
        }
        if (sj.contains("speed")) s.speed = number(sj["speed"], sw + ": speed");
        if (sj.contains("loop")) {
            if (!sj["loop"].is_boolean()) throw AnimContentError(sw + ": \"loop\" must be true or false");
            // Stored only when given, so that a state without the key follows its clip's own loop
            // flag.
            s.loop = sj["loop"].get<bool>();
        }
        c.states.push_back(std::move(s));
    }

    if (j.contains("default_state")) {
        const std::string d = text(j, "default_state", where);
        // Resolved after all states are read, so it may name any of them.
        c.default_state = c.find_state(d);
        if (c.default_state < 0) throw AnimContentError(where + ": default_state \"" + d + "\" is not a state");
    }

    if (j.contains("transitions")) {
        if (!j["transitions"].is_array()) throw AnimContentError(where + ": \"transitions\" must be a list");
        for (size_t i = 0; i < j["transitions"].size(); ++i) {
            const Json& tj = j["transitions"][i];
            const std::string tw = where + ": transition " + std::to_string(i);
            if (!tj.is_object()) throw AnimContentError(tw + ": a transition is {\"from\", \"to\", \"conditions\", ...}");
            Transition t;
            const std::string from = text(tj, "from", tw);
            // For "any", from is left as Transition initialises it, which the sort below and the
            // animator compare with k_any.
            if (from != "any") {
                t.from = c.find_state(from);
                if (t.from < 0) throw AnimContentError(tw + ": unknown state \"" + from + "\" in \"from\"");
            }
            const std::string to = text(tj, "to", tw);
            t.to = c.find_state(to);
            if (t.to < 0) throw AnimContentError(tw + ": unknown state \"" + to + "\" in \"to\"");
            if (tj.contains("duration")) {
                t.duration = number(tj["duration"], tw + ": duration");
                // Zero is allowed and means a cut: the animator starts the target without a blend.
                if (t.duration < 0.0f) throw AnimContentError(tw + ": duration must be 0 or more");
            }
            // In units of the state's length, not seconds. Values above 1 are accepted: 1.5 on a
            // looping state is first reached halfway through the second pass.
            if (tj.contains("exit_time")) t.exit_time = number(tj["exit_time"], tw + ": exit_time");
            if (tj.contains("conditions")) {
                if (!tj["conditions"].is_array()) throw AnimContentError(tw + ": \"conditions\" must be a list");
                for (size_t k = 0; k < tj["conditions"].size(); ++k)
                    t.conditions.push_back(
                        read_condition(tj["conditions"][k], c, tw + ": condition " + std::to_string(k)));
            }
            // Without either the transition would fire on every frame.
            if (t.conditions.empty() && !t.exit_time)
                throw AnimContentError(tw + ": needs conditions or an exit_time");
            c.transitions.push_back(std::move(t));
        }
        // Puts the "any" transitions first, so they win when several could fire in one frame, as
        // the animator takes the first that passes. The partition has to be stable to keep the
        // file's order as the priority within each group: idle to walk, any to hit, walk to idle
        // becomes any to hit, idle to walk, walk to idle.
        std::stable_partition(c.transitions.begin(), c.transitions.end(),
                              [](const Transition& t) { return t.from == Transition::k_any; });
    }
    return c;
}

}  // namespace engine::anim
