// Base class of every behaviour attached to a scene object, with the engine's lifecycle hooks,
// delayed calls by method name and timed routines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/refs.h"
#include "engine/core/routine.h"

namespace engine {

class Object;
class Engine;
struct ComponentType;
struct Time;

// What a trigger or collision callback is told about the other side.
struct Contact {
    Object* other = nullptr;           // the other object
    Component* other_collider = nullptr;  // the collider component on it, if any
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    Vec3 impulse{0.0f};
    Vec3 relative_velocity{0.0f};
};

class Component {
public:
    Component();
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Object& object() const { return *object_; }
    Engine& engine() const;
    const Time& time() const;
    // "Type" as registered, or empty for types never registered (tests, engine internals).
    const ComponentType* type() const { return type_; }
    std::string type_name() const;
    // "/Path/To/Object#Type" for log lines.
    std::string describe() const;

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    // Enabled and on an object that is active in the scene.
    bool is_active_and_enabled() const;
    bool is_destroyed() const { return destroyed_; }
    bool started() const { return started_; }

    // Hooks, in the order the frame runs them (see docs/engine.md). The three per-frame hooks are
    // further down: the engine calls them, a class overrides them.
    virtual void on_create() {}
    virtual void on_enable() {}
    virtual void on_start() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}
    virtual void on_trigger_enter(const Contact&) {}
    virtual void on_trigger_stay(const Contact&) {}
    virtual void on_trigger_exit(const Contact&) {}
    virtual void on_collision_enter(const Contact&) {}

    // Delayed calls of this component's own registered methods, in game seconds.
    void call_later(std::string_view method, double delay);
    void call_repeating(std::string_view method, double delay, double period);
    void cancel_calls(std::string_view method);
    void cancel_all_calls();
    bool is_call_pending(std::string_view method) const;
    bool is_call_pending() const;

    // Timed routines. Starting one runs it at once up to its first wait.
    RoutineHandle start_routine(Routine routine);
    void stop_routine(RoutineHandle handle);
    void stop_all_routines();

    // Shorthands every behaviour uses.
    void destroy(Object& target, double delay = 0.0);
    void destroy_self(double delay = 0.0);
    // Keep this component's object across scene loads.
    void keep_across_loads();

    std::shared_ptr<ComponentLife> life() const { return life_; }

    // The passes of the frame a class can take part in; the engine keeps one list of components per pass.
    enum Pass : uint8_t { k_physics_pass = 1, k_update_pass = 2, k_late_pass = 4 };

private:
    friend class Engine;
    friend class Object;

    // Per-frame hooks. A class that overrides none of them is never walked in those passes: the
    // defaults tell the engine so the first time they run, and being private they cannot be
    // reached from an override (an override has nothing of the base's to call).
    virtual void on_physics_step() { lacks_ |= k_physics_pass; }
    virtual void on_update() { lacks_ |= k_update_pass; }
    virtual void on_late_update() { lacks_ |= k_late_pass; }

    Object* object_ = nullptr;
    const ComponentType* type_ = nullptr;
    std::shared_ptr<ComponentLife> life_;
    uint64_t order_ = 0;  // creation order across the run
    bool enabled_ = true;
    bool started_ = false;
    bool destroyed_ = false;
    bool created_ = false;   // on_create ran
    bool enable_sent_ = false;  // on_enable ran without a matching on_disable
    bool start_queued_ = false;  // waiting in the engine's start list
    uint8_t lacks_ = 0;     // passes whose hook this class leaves to the base (learned)
    uint8_t listed_ = 0;    // passes that visit this component
    uint8_t in_lists_ = 0;  // pass lists that hold it (a delisted one stays until compacted)
    uint64_t create_seq_ = 0;  // when on_create ran: the order of first starts
};

}  // namespace engine
