// The state machine an animator runs: states with clips, parameters and the transitions between states.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine::anim {

enum class ParamType { Int, Float, Bool, Trigger };

struct Parameter {
    std::string name;
    ParamType type = ParamType::Int;
    // Start value; a trigger starts unset.
    int int_value = 0;
    float float_value = 0.0f;
    bool bool_value = false;
};

enum class ConditionOp { Equals, NotEquals, Greater, Less, True, False };

struct Condition {
    int parameter = -1;  // index into the controller's parameters
    ConditionOp op = ConditionOp::True;
    float value = 0.0f;  // compared with int and float parameters
};

struct AnimState {
    std::string name;
    std::string clip;  // empty: the state poses nothing and lasts one second per pass
    float speed = 1.0f;
    std::optional<bool> loop;  // unset: the clip's own loop flag
};

struct Transition {
    static constexpr int k_any = -1;
    int from = k_any;  // a state index, or any state
    int to = 0;
    std::vector<Condition> conditions;
    float duration = 0.0f;           // cross-fade, in seconds of the animator's time
    std::optional<float> exit_time;  // normalised time of `from` the transition waits for
};

struct AnimatorController {
    std::string name;
    std::vector<AnimState> states;
    std::vector<Parameter> parameters;
    std::vector<Transition> transitions;  // checked in this order, "any" ones first
    int default_state = 0;

    int find_state(std::string_view state) const;
    int find_parameter(std::string_view parameter) const;

    // Reads a controller file's JSON. `has_clip` tells whether a clip name is known; throws
    // AnimContentError naming the controller, state, transition or parameter at fault.
    static AnimatorController from_json(const nlohmann::json& j, std::string name,
                                        const std::function<bool(std::string_view)>& has_clip);
};

}  // namespace engine::anim
