// The animation state machine component: runs a controller's states and transitions, samples
// their clips onto the object and its descendants, cross-fades poses and fires clip events.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/component.h"
#include "engine/core/fault_log.h"
#include "engine/core/reflection.h"

namespace engine::anim {

class ClipLibrary;

// The controller an animator runs, by its name in the installed clip library. Content names it
// as a string; loading checks the name when a library is installed.
struct ControllerName {
    std::string name;
};

// Time runs with the game's frame time times `speed` times the state's speed, so slow motion and
// pause apply; a disabled animator writes nothing, so its object holds the pose it had.
// Enabling it again resumes where it stopped.
//
// normalized_time() is the current state's elapsed time over its clip length. Like the engines
// we follow it keeps growing past 1: for a looping state its whole part counts the loops done, for
// a one-shot state a value of 1 or more means the clip has played to its end (the pose holds there).
//
// play(state) and cross_fade(state, d) leave the current state running if it is already the one
// asked for; the variants with a normalised time always (re)start it there.
//
// A cross-fade blends from the pose the objects had when it began to the new state's live pose;
// the new state is the current one from that moment, and only its events fire.
class Animator : public Component {
public:
    ControllerName controller;
    float speed = 1.0f;

    void on_create() override;
    void on_update() override;

    // Runs `controller` (and takes its clips from `library`); back to its default state.
    void set_controller(std::shared_ptr<const AnimatorController> controller,
                        std::shared_ptr<const ClipLibrary> library);
    // Takes over another animator's state set, as the game does when it gives a door its opening.
    void copy_controller_from(const Animator& other);
    const AnimatorController* controller_data() const { return ctl_.get(); }

    void play(std::string_view state);
    void play(std::string_view state, float normalized_time);
    void cross_fade(std::string_view state, float duration);
    void cross_fade(std::string_view state, float duration, float normalized_time);

    void set_integer(std::string_view name, int value);
    int get_integer(std::string_view name) const;
    void set_float(std::string_view name, float value);
    float get_float(std::string_view name) const;
    void set_bool(std::string_view name, bool value);
    bool get_bool(std::string_view name) const;
    void set_trigger(std::string_view name);
    // Set and not yet taken by a transition.
    bool is_trigger_set(std::string_view name) const;
    void reset_trigger(std::string_view name);

    // Empty when no controller runs.
    const std::string& current_state() const;
    bool is_in_state(std::string_view name) const { return state_ >= 0 && current_state() == name; }
    float normalized_time() const;
    bool is_in_transition() const { return fading_; }

    // Names bound by content and scenarios (one argument at most).
    void play_state(std::string state) { play(state); }
    void set_trigger_named(std::string name) { set_trigger(name); }

private:
    struct ParamValue {
        int i = 0;
        float f = 0.0f;
        bool b = false;
    };
    struct Snapshot {
        Vec3 v{0.0f};
        Quat q = identity_quat();
        bool flag = true;
    };

    void reset_to_default();
    void start_state(int index, float fade, float normalized_time, bool restart);
    double state_length() const;
    bool loops() const;
    ParamValue* param(std::string_view name, ParamType type, const char* op);
    const ParamValue* param(std::string_view name, ParamType type, const char* op) const;
    bool conditions_hold(const Transition& t) const;
    void check_transitions(double prev_normalized);
    void fire_events(double from, double to);
    void call_event(const ClipEvent& e);
    const std::vector<ObjectRef>& bindings(const AnimationClip& clip);
    void apply_pose(float weight);

    std::shared_ptr<const AnimatorController> ctl_;
    std::shared_ptr<const ClipLibrary> library_;
    std::vector<std::shared_ptr<const AnimationClip>> state_clips_;
    std::vector<ParamValue> params_;

    int state_ = -1;
    double time_ = 0.0;  // seconds into the current state, unwrapped
    uint64_t generation_ = 0;  // bumped on every state change, so events can tell they were overtaken

    bool fading_ = false;
    float fade_duration_ = 0.0f;
    float fade_elapsed_ = 0.0f;
    std::vector<Snapshot> fade_from_;  // one per track of the current clip

    std::unordered_map<const AnimationClip*, std::vector<ObjectRef>> bindings_;
    mutable FaultLog faults_;  // each missing parameter, path or method is logged once
};

}  // namespace engine::anim

namespace engine {
template <>
struct FieldCodec<anim::ControllerName> {
    static void read(anim::ControllerName& v, const Json& j, FieldContext& ctx);
    static Json write(const anim::ControllerName& v) { return v.name; }
    static std::string label() { return "animator controller"; }
};
}  // namespace engine
