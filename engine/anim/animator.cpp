// Animator: state machine stepping, clip sampling, cross-fades and clip events.
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/anim/clip_library.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace engine {

// Checks the name before storing it, so a throw leaves `v` as it was. An empty name is accepted
// without any lookup and stands for an animator with no controller. Without `ctx.self` there is no
// engine to ask for a library, so the name is taken unchecked.
void FieldCodec<anim::ControllerName>::read(anim::ControllerName& v, const Json& j, FieldContext& ctx) {
    if (!j.is_string()) throw FieldError("expected a controller name, found " + j.dump());
    const std::string name = j.get<std::string>();
    if (!name.empty() && ctx.self) {
        // Without an installed library (tools, some tests) the name is checked when the animator wakes.
        if (auto lib = anim::installed_clip_library(ctx.self->engine()); lib && !lib->controller(name)) {
            std::string known;
            for (const auto& n : lib->controller_names()) known += (known.empty() ? "" : ", ") + n;
            throw FieldError("unknown animator controller \"" + name + "\" (known: " +
                             (known.empty() ? std::string("none") : known) + ")");
        }
    }
    v.name = name;
}

}  // namespace engine

namespace engine::anim {

namespace {

// Events of one frame never run more than this many passes of a looping clip, so a tiny clip at
// a huge speed cannot stall the frame.
constexpr int k_max_event_loops_per_frame = 64;

// Fits an authored argument to the kind the receiving method declares. Numbers convert both ways,
// with the fraction cut off towards zero (2.9 becomes 2), and a pairing with no conversion gives
// the kind's zero value: a string sent to an int method arrives as 0. Bool accepts only ints, so a
// float 1.0 arrives as false.
MethodArg convert_arg(const MethodArg& a, ArgKind kind) {
    switch (kind) {
        case ArgKind::None:
        case ArgKind::Object: return std::monostate{};
        case ArgKind::Int:
            if (auto* i = std::get_if<int>(&a)) return *i;
            if (auto* f = std::get_if<float>(&a)) return static_cast<int>(*f);
            return 0;
        case ArgKind::Float:
            if (auto* f = std::get_if<float>(&a)) return *f;
            if (auto* i = std::get_if<int>(&a)) return static_cast<float>(*i);
            return 0.0f;
        case ArgKind::Bool:
            if (auto* i = std::get_if<int>(&a)) return *i != 0;
            return false;
        case ArgKind::String:
            if (auto* s = std::get_if<std::string>(&a)) return *s;
            return std::string();
    }
    return std::monostate{};
}

const char* type_word(ParamType t) {
    switch (t) {
        case ParamType::Int: return "int";
        case ParamType::Float: return "float";
        case ParamType::Bool: return "bool";
        case ParamType::Trigger: return "trigger";
    }
    return "?";
}

}  // namespace

// Resolves the authored name only when no controller is set yet, so one handed over earlier
// through set_controller is kept. On either failure `ctl_` stays null, and on_update then does
// nothing.
void Animator::on_create() {
    if (ctl_ || controller.name.empty()) return;
    auto lib = installed_clip_library(engine());
    if (!lib) {
        spdlog::error("{}: no animation library is installed for controller \"{}\"", describe(), controller.name);
        return;
    }
    auto c = lib->controller(controller.name);
    if (!c) {
        spdlog::error("{}: unknown animator controller \"{}\"", describe(), controller.name);
        return;
    }
    set_controller(std::move(c), std::move(lib));
}

// Swaps controller and library together and rebuilds all that derives from them. `bindings_` is
// keyed by clip address, so it must be emptied here: an old clip may be freed and its address used
// again. A null controller is allowed and leaves the animator idle with state -1. The reset comes
// last because it picks the starting state from the new controller.
void Animator::set_controller(std::shared_ptr<const AnimatorController> c, std::shared_ptr<const ClipLibrary> library) {
    ctl_ = std::move(c);
    library_ = std::move(library);
    state_clips_.clear();
    bindings_.clear();
    if (ctl_) {
        controller.name = ctl_->name;
        for (const AnimState& s : ctl_->states) {
            std::shared_ptr<const AnimationClip> clip;
            if (!s.clip.empty()) {
                clip = library_ ? library_->clip(s.clip) : nullptr;
                if (!clip)
                    spdlog::error("{}: state \"{}\" of controller \"{}\": unknown clip \"{}\"", describe(), s.name,
                                  ctl_->name, s.clip);
            }
            // Pushed even when null, since `state_clips_` is indexed by state number. A state
            // without a clip still runs and can be left by transitions, but poses nothing.
            state_clips_.push_back(std::move(clip));
        }
    }
    reset_to_default();
}

// Shares the other animator's controller and library but not its progress: this one starts in the
// default state with default parameters. If the other has none, this one keeps what it had.
void Animator::copy_controller_from(const Animator& other) {
    if (!other.ctl_) {
        spdlog::warn("{}: {} has no controller to copy", describe(), other.describe());
        return;
    }
    set_controller(other.ctl_, other.library_);
}

void Animator::reset_to_default() {
    params_.clear();
    fading_ = false;
    time_ = 0.0;
    // Marks a break in playback. on_update and fire_events compare this number before and after
    // calling out, and so notice that an event handler changed the state under them.
    ++generation_;
    if (!ctl_) {
        state_ = -1;
        return;
    }
    // One slot per parameter, in the controller's order, so an index from find_parameter or a
    // condition works on both lists.
    for (const Parameter& p : ctl_->parameters) params_.push_back({p.int_value, p.float_value, p.bool_value});
    state_ = ctl_->states.empty() ? -1 : ctl_->default_state;
}

// ---------------------------------------------------------------- playing states

void Animator::play(std::string_view state) {
    if (!ctl_) return;
    const int i = ctl_->find_state(state);
    if (i < 0) {
        spdlog::warn("{}: play: no state \"{}\" in controller \"{}\"", describe(), state, ctl_->name);
        return;
    }
    // Without a start time, playing the state that is already current changes nothing, so callers
    // may repeat this every frame without holding the clip at its beginning.
    start_state(i, 0.0f, 0.0f, false);
}

void Animator::play(std::string_view state, float normalized_time) {
    if (!ctl_) return;
    const int i = ctl_->find_state(state);
    if (i < 0) {
        spdlog::warn("{}: play: no state \"{}\" in controller \"{}\"", describe(), state, ctl_->name);
        return;
    }
    // An explicit start time always restarts, even when the state is already current.
    start_state(i, 0.0f, normalized_time, true);
}

void Animator::cross_fade(std::string_view state, float duration) {
    if (!ctl_) return;
    const int i = ctl_->find_state(state);
    if (i < 0) {
        spdlog::warn("{}: cross_fade: no state \"{}\" in controller \"{}\"", describe(), state, ctl_->name);
        return;
    }
    // Fading to the current state is ignored as well, so repeated calls do not begin the fade
    // again.
    start_state(i, duration, 0.0f, false);
}

void Animator::cross_fade(std::string_view state, float duration, float normalized_time) {
    if (!ctl_) return;
    const int i = ctl_->find_state(state);
    if (i < 0) {
        spdlog::warn("{}: cross_fade: no state \"{}\" in controller \"{}\"", describe(), state, ctl_->name);
        return;
    }
    start_state(i, duration, normalized_time, true);
}

// The one way into a state, for callers and transitions alike. `state_` must be set before the
// time is computed, because state_length reads it: a normalized time of 0.5 in a 4 s clip starts
// at 2 s. Negative starts are clamped to 0.
void Animator::start_state(int index, float fade, float normalized_time, bool restart) {
    if (index == state_ && !restart) return;
    state_ = index;
    time_ = std::max(0.0, static_cast<double>(normalized_time) * state_length());
    ++generation_;
    fading_ = false;
    const AnimationClip* clip = state_clips_[static_cast<size_t>(index)].get();
    if (fade <= 0.0f || !clip) return;
    // Blend from wherever the objects are now, which is also right when a fade is cut short.
    const auto& binds = bindings(*clip);
    // One snapshot per track of the clip being entered, at the same index as its binding;
    // apply_pose relies on that pairing. Tracks with no object keep an empty snapshot, which is
    // never used while the object is missing.
    fade_from_.assign(clip->tracks.size(), Snapshot{});
    for (size_t i = 0; i < clip->tracks.size(); ++i) {
        const Object* o = binds[i].get();
        if (!o) continue;
        Snapshot& s = fade_from_[i];
        switch (clip->tracks[i].property) {
            case TrackProperty::Position: s.v = o->local_position(); break;
            case TrackProperty::Rotation: s.q = o->local_rotation(); break;
            case TrackProperty::Scale: s.v = o->local_scale(); break;
            case TrackProperty::Active: s.flag = o->active_self(); break;
        }
    }
    fading_ = true;
    fade_duration_ = fade;
    fade_elapsed_ = 0.0f;
}

// A state without a clip counts as 1 s long, so its normalized time equals its elapsed time and an
// exit time of 1 means one second.
double Animator::state_length() const {
    if (state_ < 0) return 1.0;
    const AnimationClip* clip = state_clips_[static_cast<size_t>(state_)].get();
    return clip ? clip->length : 1.0;
}

bool Animator::loops() const {
    if (state_ < 0) return false;
    const AnimState& s = ctl_->states[static_cast<size_t>(state_)];
    // A loop setting on the state wins over the clip's own, in either direction.
    if (s.loop) return *s.loop;
    const AnimationClip* clip = state_clips_[static_cast<size_t>(state_)].get();
    return clip && clip->loop;
}

const std::string& Animator::current_state() const {
    static const std::string none;
    return state_ < 0 ? none : ctl_->states[static_cast<size_t>(state_)].name;
}

float Animator::normalized_time() const {
    if (state_ < 0) return 0.0f;
    const double len = state_length();
    if (len <= 0.0) return time_ > 0.0 ? 1.0f : 0.0f;  // a single-pose clip is done once it has been shown
    // Not wrapped at 1: a 2 s clip that has run for 5 s gives 2.5. The whole part counts finished
    // loops, which the exit time test in check_transitions needs.
    return static_cast<float>(time_ / len);
}

// ---------------------------------------------------------------- parameters

const Animator::ParamValue* Animator::param(std::string_view name, ParamType type, const char* op) const {
    const int i = ctl_ ? ctl_->find_parameter(name) : -1;
    // A parameter of another type is treated as missing, so a setter never writes a field that the
    // conditions would not read.
    if (i < 0 || ctl_->parameters[static_cast<size_t>(i)].type != type) {
        faults_.report(*this,
                       fmt::format("{}: no {} parameter \"{}\"{}", op, type_word(type), name,
                                   ctl_ ? " in controller \"" + ctl_->name + "\"" : std::string(" (no controller)")),
                       spdlog::level::warn);
        return nullptr;
    }
    return &params_[static_cast<size_t>(i)];
}

Animator::ParamValue* Animator::param(std::string_view name, ParamType type, const char* op) {
    return const_cast<ParamValue*>(static_cast<const Animator*>(this)->param(name, type, op));
}

void Animator::set_integer(std::string_view name, int value) {
    if (auto* p = param(name, ParamType::Int, "set_integer")) p->i = value;
}
int Animator::get_integer(std::string_view name) const {
    const auto* p = param(name, ParamType::Int, "get_integer");
    return p ? p->i : 0;
}
bool Animator::is_trigger_set(std::string_view name) const {
    const auto* p = param(name, ParamType::Trigger, "is_trigger_set");
    return p && p->b;
}
void Animator::set_float(std::string_view name, float value) {
    if (auto* p = param(name, ParamType::Float, "set_float")) p->f = value;
}
float Animator::get_float(std::string_view name) const {
    const auto* p = param(name, ParamType::Float, "get_float");
    return p ? p->f : 0.0f;
}
void Animator::set_bool(std::string_view name, bool value) {
    if (auto* p = param(name, ParamType::Bool, "set_bool")) p->b = value;
}
bool Animator::get_bool(std::string_view name) const {
    const auto* p = param(name, ParamType::Bool, "get_bool");
    return p && p->b;
}
// Triggers share the bool slot. One stays set until a transition that names it is taken,
// reset_trigger clears it, or the animator is reset.
void Animator::set_trigger(std::string_view name) {
    if (auto* p = param(name, ParamType::Trigger, "set_trigger")) p->b = true;
}
void Animator::reset_trigger(std::string_view name) {
    if (auto* p = param(name, ParamType::Trigger, "reset_trigger")) p->b = false;
}

// All conditions must hold, and an empty list holds at once. Numbers accept only the four
// comparisons; with any other operator the condition fails. For bools and triggers, any operator
// except True asks for the value to be false.
bool Animator::conditions_hold(const Transition& t) const {
    for (const Condition& c : t.conditions) {
        const ParamValue& v = params_[static_cast<size_t>(c.parameter)];
        const ParamType type = ctl_->parameters[static_cast<size_t>(c.parameter)].type;
        bool ok = false;
        if (type == ParamType::Int || type == ParamType::Float) {
            const double x = type == ParamType::Int ? static_cast<double>(v.i) : static_cast<double>(v.f);
            const double y = c.value;
            switch (c.op) {
                case ConditionOp::Equals: ok = x == y; break;
                case ConditionOp::NotEquals: ok = x != y; break;
                case ConditionOp::Greater: ok = x > y; break;
                case ConditionOp::Less: ok = x < y; break;
                default: break;
            }
        } else {
            ok = c.op == ConditionOp::True ? v.b : !v.b;
        }
        if (!ok) return false;
    }
    return true;
}

// Takes at most one transition per call, the first in the controller's order that qualifies, so
// that order is the priority.
void Animator::check_transitions(double prev_normalized) {
    const double nt = normalized_time();
    for (const Transition& t : ctl_->transitions) {
        if (t.from != Transition::k_any && t.from != state_) continue;
        // "Any state" never restarts the state it leads to, or a held parameter would loop it forever.
        if (t.from == Transition::k_any && t.to == state_) continue;
        if (t.exit_time) {
            const double e = *t.exit_time;
            // In a loop the exit time counts only in the frame that crosses it. With e = 0.75,
            // going from 0.70 to 0.80 lifts the floor from -1 to 0 and passes; the next frame
            // stays at 0 and waits for 1.75. The >= 0 test keeps an exit time above 1 from passing
            // in an earlier loop. Without looping, it stays reached once passed.
            const bool reached = loops() ? std::floor(nt - e) >= 0.0 && std::floor(nt - e) > std::floor(prev_normalized - e)
                                         : nt >= e;
            if (!reached) continue;
        }
        if (!conditions_hold(t)) continue;
        // Triggers are used up only once the whole transition qualifies, so a failed attempt
        // leaves them set for a later frame.
        for (const Condition& c : t.conditions)
            if (ctl_->parameters[static_cast<size_t>(c.parameter)].type == ParamType::Trigger)
                params_[static_cast<size_t>(c.parameter)].b = false;
        // Restart is forced so that a transition from a state to itself begins it again.
        start_state(t.to, t.duration, 0.0f, true);
        return;
    }
}

// ---------------------------------------------------------------- the frame

void Animator::on_update() {
    if (!ctl_ || state_ < 0) return;
    const double dt = static_cast<double>(time().delta_time) * speed;
    const double step = dt * ctl_->states[static_cast<size_t>(state_)].speed;
    const double prev_time = time_;
    const double prev_normalized = normalized_time();
    const uint64_t gen = generation_;
    // Negative speed plays backwards and stops at 0. Events fire only when time moves forward.
    time_ = std::max(0.0, time_ + step);
    if (time_ > prev_time) fire_events(prev_time, time_);
    // Skipped after an event changed the state, because `prev_normalized` belongs to the old one.
    // Also skipped during a fade, so a trigger set meanwhile waits for its end.
    if (generation_ == gen && !fading_) check_transitions(prev_normalized);
    // An event handler may have removed the controller.
    if (state_ < 0) return;
    float weight = 1.0f;
    if (fading_) {
        // Fades follow the animator's speed but not the state's, and the absolute value lets them
        // finish in reverse too. After 0.1 s of a 0.4 s fade the weight is 0.25.
        fade_elapsed_ += static_cast<float>(std::abs(dt));
        weight = std::clamp(fade_elapsed_ / fade_duration_, 0.0f, 1.0f);
    }
    apply_pose(weight);
    if (fading_ && weight >= 1.0f) fading_ = false;
}

void Animator::fire_events(double from, double to) {
    const AnimationClip* clip = state_clips_[static_cast<size_t>(state_)].get();
    if (!clip || clip->events.empty()) return;
    const uint64_t gen = generation_;
    // Half-open [from, to): a state entered at 0 fires its events at 0, and consecutive frames
    // never fire one event twice however large the step.
    const double len = clip->length;
    if (!loops() || len <= 0.0) {
        for (const ClipEvent& e : clip->events) {
            if (e.time >= from && e.time < to) {
                call_event(e);
                // The remaining events belong to a state that was left or restarted, and the clip
                // itself may be gone.
                if (generation_ != gen) return;
            }
        }
        return;
    }
    // Each pass shifts the events by whole clip lengths. For a 2 s clip going from 1.9 to 4.1,
    // passes 0 to 2 put an event at 0.5 on 0.5, 2.5 and 4.5, and only 2.5 lies in range.
    const auto k0 = static_cast<int64_t>(std::floor(from / len));
    const auto k1 = std::min(static_cast<int64_t>(std::floor(to / len)), k0 + k_max_event_loops_per_frame);
    for (int64_t k = k0; k <= k1; ++k) {
        for (const ClipEvent& e : clip->events) {
            const double u = e.time + static_cast<double>(k) * len;
            if (u >= from && u < to) {
                call_event(e);
                if (generation_ != gen) return;
            }
        }
    }
}

void Animator::call_event(const ClipEvent& e) {
    // Gather first: a receiver may add components while it runs.
    std::vector<std::pair<ComponentRef<Component>, const MethodInfo*>> receivers;
    for (const auto& c : object().components())
        if (c->type() && !c->is_destroyed())
            if (const MethodInfo* m = c->type()->find_method(e.method)) receivers.emplace_back(c.get(), m);
    if (receivers.empty()) {
        const std::string& clip = ctl_->states[static_cast<size_t>(state_)].clip;
        faults_.report(*this,
                       fmt::format("clip \"{}\" calls \"{}\" at {} s, but no component of {} has that method", clip,
                                   e.method, e.time, object().path()),
                       spdlog::level::warn);
        return;
    }
    for (auto& [ref, m] : receivers) {
        Component* target = ref.get();
        // An earlier receiver may have destroyed this one.
        if (!target) continue;
        // Caught per receiver, so one failing handler does not keep the others from running.
        try {
            m->invoke(*target, convert_arg(e.arg, m->arg));
        } catch (const std::exception& ex) {
            spdlog::error("{}: animation event \"{}\" failed: {}", target->describe(), e.method, ex.what());
        }
    }
}

// Resolves each track's path once per clip. Misses are cached too, which keeps the list parallel
// to the tracks, but an object added under that path later is not picked up until the controller
// is set again.
const std::vector<ObjectRef>& Animator::bindings(const AnimationClip& clip) {
    auto it = bindings_.find(&clip);
    if (it != bindings_.end()) return it->second;
    std::vector<ObjectRef> refs;
    for (size_t i = 0; i < clip.tracks.size(); ++i) {
        const std::string& path = clip.tracks[i].path;
        Object* o = path.empty() ? &object() : object().find_descendant(path);
        if (!o)
            faults_.report(*this,
                           fmt::format("clip \"{}\" track {}: no object \"{}\" under {}", clip.name, i, path,
                                       object().path()),
                           spdlog::level::warn);
        refs.emplace_back(o);
    }
    return bindings_.emplace(&clip, std::move(refs)).first->second;
}

void Animator::apply_pose(float weight) {
    const AnimationClip* clip = state_clips_[static_cast<size_t>(state_)].get();
    if (!clip) return;
    float t = 0.0f;
    // A looping clip wraps (5 s into a 2 s clip samples at 1 s), any other holds its end pose, and
    // a zero-length clip samples at 0.
    if (clip->length > 0.0f)
        t = loops() ? static_cast<float>(std::fmod(time_, static_cast<double>(clip->length)))
                    : static_cast<float>(std::min<double>(time_, clip->length));
    const bool blend = fading_ && weight < 1.0f && fade_from_.size() == clip->tracks.size();
    const auto& binds = bindings(*clip);
    for (size_t i = 0; i < clip->tracks.size(); ++i) {
        Object* o = binds[i].get();
        if (!o) continue;
        const Track& tr = clip->tracks[i];
        // Writing only changed values keeps still poses from looking like moves to physics.
        switch (tr.property) {
            case TrackProperty::Position: {
                Vec3 v = tr.sample_vector(t);
                // Blends from the fixed snapshot, not from last frame's result, so progress
                // depends on the weight alone and not on the frame rate.
                if (blend) v = engine::lerp(fade_from_[i].v, v, weight);
                if (v != o->local_position()) o->set_local_position(v);
                break;
            }
            case TrackProperty::Rotation: {
                Quat q = tr.sample_rotation(t);
                if (blend) q = engine::slerp(fade_from_[i].q, q, weight);
                if (q != o->local_rotation()) o->set_local_rotation(q);
                break;
            }
            case TrackProperty::Scale: {
                Vec3 v = tr.sample_vector(t);
                if (blend) v = engine::lerp(fade_from_[i].v, v, weight);
                if (v != o->local_scale()) o->set_local_scale(v);
                break;
            }
            case TrackProperty::Active: {
                // A flag cannot be mixed, so it switches halfway: the old value below a weight of
                // 0.5, the clip's from there on.
                const bool flag = blend && weight < 0.5f ? fade_from_[i].flag : tr.sample_flag(t);
                if (flag != o->active_self()) o->set_active(flag);
                break;
            }
        }
    }
}

}  // namespace engine::anim
