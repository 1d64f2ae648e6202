// Component plumbing: enable flag, delayed calls and routines forwarded to the engine.
#include "engine/core/component.h"

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/reflection.h"

namespace engine {

// Most calls here are forwarded to the engine, its scheduler or its routine runner, with this
// component as the key. The engine is reached through the owning object, so those calls need the
// component to be attached first. The shared life block points back at the component and is nulled
// on destruction, so whoever still holds it can tell that the component is gone.
Component::Component() : life_(std::make_shared<ComponentLife>(ComponentLife{this})) {}
Component::~Component() { life_->component = nullptr; }

Engine& Component::engine() const { return object_->engine(); }
const Time& Component::time() const { return object_->engine().time(); }

std::string Component::type_name() const { return type_ ? type_->name : std::string("Component"); }

std::string Component::describe() const {
    // Works before attachment as well, so it can be used in log lines at any stage.
    return (object_ ? object_->path() : std::string("<unattached>")) + "#" + type_name();
}

void Component::set_enabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The flag is already stored when the engine is told. An unattached component just keeps the
    // flag.
    if (object_) engine().component_enabled_changed(*this);
}

bool Component::is_active_and_enabled() const {
    // The object pointer is tested before it is followed, so an unattached component simply gives
    // false.
    return enabled_ && !destroyed_ && object_ && object_->active_in_hierarchy();
}

void Component::call_later(std::string_view method, double delay) { engine().call_later(*this, method, delay, 0, false); }

void Component::call_repeating(std::string_view method, double delay, double period) {
    engine().call_later(*this, method, delay, period, true);
}

void Component::cancel_calls(std::string_view method) { engine().scheduler().cancel(this, method); }
void Component::cancel_all_calls() { engine().scheduler().cancel_all(this); }
bool Component::is_call_pending(std::string_view method) const { return engine().scheduler().is_pending(this, method); }
bool Component::is_call_pending() const { return engine().scheduler().is_pending(this); }

RoutineHandle Component::start_routine(Routine routine) {
    // The component's own enabled flag is not looked at: a disabled component on an active object
    // can still start a routine.
    if (destroyed_ || !object_ || !object_->active_in_hierarchy()) {
        // The engines we follow refuse this too: a routine needs a live, active object to run on.
        spdlog::warn("{}: routine not started, the object is inactive", describe());
        return {};
    }
    return engine().routines().start(*this, std::move(routine));
}

void Component::stop_routine(RoutineHandle handle) { engine().routines().stop(handle); }
void Component::stop_all_routines() { engine().routines().stop_all(*this); }

void Component::destroy(Object& target, double delay) { engine().destroy(target, delay); }
// This destroys the whole owning object, not just this component.
void Component::destroy_self(double delay) { engine().destroy(*object_, delay); }
void Component::keep_across_loads() { engine().keep_across_loads(*object_); }

}  // namespace engine
