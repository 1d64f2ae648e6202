// The engine context: owns every scene object, the clocks, delayed calls, routines, the build
// list and scene loads, and runs one frame in the fixed order that game code relies on.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/journal.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/reflection.h"
#include "engine/core/routine.h"
#include "engine/core/scheduler.h"
#include "engine/core/subsystem.h"
#include "engine/core/time.h"

namespace engine {

// One entry of the build list. `prepare` may run on a worker thread (it touches no object);
// `build` creates the scene's objects on the main thread from what `prepare` returned.
struct SceneEntry {
    std::string name;
    std::function<std::shared_ptr<const void>()> prepare;
    std::function<void(Engine&, const void* prepared)> build;
};

// An asynchronous scene load. With activation held back it stops at progress 0.9.
class AsyncLoad {
public:
    float progress() const { return progress_; }
    bool is_done() const { return done_; }
    bool allow_activation() const { return allow_; }
    void set_allow_activation(bool allow) { allow_ = allow; }
    int build_index() const { return index_; }

private:
    friend class Engine;
    int index_ = -1;
    float progress_ = 0.0f;
    bool done_ = false;
    bool allow_ = true;
    bool failed_ = false;
    std::future<std::shared_ptr<const void>> future_;
    std::shared_ptr<const void> prepared_;
};

struct EngineConfig {
    bool headless = true;
    uint64_t seed = 0x5eed;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const EngineConfig& config() const { return config_; }
    bool headless() const { return config_.headless; }
    TypeRegistry& types() { return types_; }
    const TypeRegistry& types() const { return types_; }
    const Time& time() const { return time_; }
    float time_scale() const { return time_.time_scale; }
    void set_time_scale(float scale);
    Random& random() { return random_; }
    MainThreadQueue& main_queue() { return main_queue_; }
    Scheduler& scheduler() { return scheduler_; }
    Journal& journal() { return journal_; }

    // Engine-wide services by type (the physics world, the mixer, device services...), owned
    // elsewhere; components find them with `engine().service<PhysicsSystem>()`.
    template <class T>
    void set_service(T* service) {
        services_[std::type_index(typeid(T))] = service;
    }
    template <class T>
    T* service() const {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second);
    }
    RoutineRunner& routines() { return routines_; }

    // Layer names for content ("Particle" rather than 8). Index = layer number, 0..31.
    const std::vector<std::string>& layer_names() const { return layer_names_; }
    void set_layer_name(int layer, std::string name);
    // -1 when no layer has that name.
    int layer_index(std::string_view name) const;

    // ---- objects ----
    // A new object in the scene, active, at the origin. Outside a batch its components get their
    // creation hooks as they are added.
    Object& create_object(std::string name, Object* parent = nullptr);
    // Objects created between begin_batch and end_batch get their creation and enable hooks only
    // at end_batch, in creation order, after every field and reference was set (scene builds, clones).
    void begin_batch();
    void end_batch();
    // A deep copy of `original` with its registered components; references inside the copied
    // tree point to the copies. Placed at the pose given, under `parent` (none: a root).
    Object& clone(const Object& original, const Vec3& position, const Quat& rotation, Object* parent = nullptr);
    Object& clone(const Object& original, Object* parent = nullptr);
    // Deferred to the end of the frame; with a delay, that many game seconds later.
    void destroy(Object& object, double delay = 0.0);
    void destroy(Component& component);
    void keep_across_loads(Object& object);

    // ---- queries: active objects only unless asked, in creation order ----
    Object* find_by_name(std::string_view name, bool include_inactive = false) const;
    Object* find_by_tag(std::string_view tag) const;
    std::vector<Object*> find_all_by_tag(std::string_view tag) const;
    // "/Root/Child/Leaf"; inactive objects included (scenarios and content address them).
    Object* find_by_path(std::string_view path) const;
    Object* find_by_id(uint64_t id) const;
    // By C++ type (base classes match too). Each type's matches are found once and then kept up
    // to date as components come and go, so a query costs the matches, not the whole scene.
    template <class T>
    T* find_component(bool include_inactive = false) const {
        for (const TypedEntry& e : typed<T>())
            if (visible(*e.component, include_inactive)) return static_cast<T*>(e.cast);
        return nullptr;
    }
    template <class T>
    std::vector<T*> find_components(bool include_inactive = false) const {
        std::vector<T*> out;
        for (const TypedEntry& e : typed<T>())
            if (visible(*e.component, include_inactive)) out.push_back(static_cast<T*>(e.cast));
        return out;
    }
    // By registered type name (derived types match too); kept up to date like find_components.
    std::vector<Component*> find_components_by_type_name(std::string_view type, bool include_inactive = false) const;
    const std::vector<Object*>& roots() const { return roots_; }
    size_t object_count() const { return by_id_.size(); }

    // ---- content built when first needed ----
    // `root` (inactive, in the scene) gets its components and children from `build` only when it
    // is first activated, or when a path, a child look-up or a reference reaches into it. Until
    // then it is an empty object, and queries that include inactive objects do not see what it
    // will hold. What it builds takes the creation order it would have had if built at once.
    void defer_content(Object& root, std::function<void(Object& root)> build);
    // Builds a deferred root's content now (nothing when it has none pending).
    void build_deferred(Object& root);
    // Builds every deferred part of the scene (tools and benchmarks that want it all at once).
    void build_deferred_parts();
    size_t deferred_part_count() const { return deferred_.size(); }
    // A reference to the object at `relative_path` inside a deferred root, to be filled when the
    // root's content is built: the loader hands these to fields that point into it.
    std::shared_ptr<ObjectLife> reference_into(Object& root, std::string relative_path, std::string referrer);
    // Called by the builder once the content's objects exist, before fields are set: references
    // taken earlier now point at their objects.
    void claim_references(Object& root);

    // ---- scenes ----
    void set_build_list(std::vector<SceneEntry> entries);
    const std::vector<SceneEntry>& build_list() const { return build_list_; }
    int build_index_of(std::string_view name) const;
    // Plain loads take effect at the end of the frame. Unknown scenes are logged and ignored.
    void load_scene(int build_index);
    void load_scene(std::string_view name);
    std::shared_ptr<AsyncLoad> load_scene_async(std::string_view name);
    // Builds scene `build_index` now, outside a frame (start-up, tests).
    void load_scene_now(int build_index);
    int active_scene_index() const { return active_scene_; }
    // Ends the run: destroys every object, long-lived ones too, with their hooks; then forgets
    // subsystems and services, which their owners may now tear down in any order.
    void shutdown();
    std::string active_scene_name() const;
    uint64_t scene_load_count() const { return scene_loads_; }

    // ---- the frame ----
    // One frame of `unscaled_dt` seconds of wall time (capped at 1/3 s).
    void run_frame(double unscaled_dt);
    void run_headless_frame() { run_frame(Time::k_headless_frame); }
    void add_subsystem(Subsystem& s) { subsystems_.push_back(&s); }
    void remove_subsystem(Subsystem& s);
    // Engine-wide events that game scenes can bind (focus loss pauses the game).
    EventList& on_focus_lost() { return focus_lost_; }

    // ---- used by physics and the frame ----
    void send_trigger_enter(Object& self, const Contact& c);
    void send_trigger_stay(Object& self, const Contact& c);
    void send_trigger_exit(Object& self, const Contact& c);
    void send_collision_enter(Object& self, const Contact& c);

    // ---- used by Object and Component ----
    void on_component_added(Component& c);
    void object_activation_changed(Object& o, bool was_active);
    void component_enabled_changed(Component& c);
    void detach_root(Object& o);
    void attach_root(Object& o);
    void object_renamed(Object& o, const std::string& old_name, const std::string& old_tag);
    void call_later(Component& c, std::string_view method, double delay, double period, bool repeating);

private:
    struct TypedEntry {
        Component* component;
        void* cast;  // the component as the queried type
    };
    struct TypedList {
        void* (*cast)(Component*) = nullptr;
        std::vector<TypedEntry> items;  // creation order
    };
    template <class T>
    const std::vector<TypedEntry>& typed() const {
        auto [it, inserted] = typed_cache_.try_emplace(std::type_index(typeid(T)));
        TypedList& list = it->second;
        if (inserted) {
            list.cast = [](Component* c) -> void* { return dynamic_cast<T*>(c); };
            for (Component* c : components_)
                if (void* t = list.cast(c)) list.items.push_back({c, t});
        }
        return list.items;
    }
    // Objects by tag or by name, in creation order, for queries that cost what they find.
    // Every object of the scene is listed under its name and, unless it keeps the default tag,
    // under its tag; entries leave when the object is freed.
    struct Bucket {
        std::vector<Object*> items;
        bool unsorted = false;
    };
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Index = std::unordered_map<std::string, Bucket, StringHash, std::equal_to<>>;
    static void index_add(Index& index, const std::string& key, Object& o);
    static void index_remove(Index& index, const std::string& key, Object& o);
    const std::vector<Object*>* index_find(const Index& index, std::string_view key) const;
    void index_object(Object& o);
    void unindex_object(Object& o);
    void rebuild_indexes();
    // A part of the scene whose content waits to be built, and what it will take: object ids and
    // component orders from a block reserved when it was deferred, so creation order is kept.
    struct DeferredPart {
        std::function<void(Object&)> build;
        uint64_t next_id = 0, end_id = 0;
        uint64_t next_order = 0, end_order = 0;
        struct Waiting {
            std::string path;
            std::string referrer;
            std::shared_ptr<ObjectLife> life;
        };
        std::vector<Waiting> waiting;
    };
    uint64_t take_object_id();
    uint64_t take_component_order();
    // Lets go of the references still waiting; with `built`, each is logged as not found there.
    void release_waiting(DeferredPart& part, const Object* built = nullptr);
    void claim_references(Object& root, DeferredPart* part);
    void apply_activation(Object& o, bool parent_active);
    static bool visible(const Component& c, bool include_inactive) {
        if (c.destroyed_ || c.object_->destroyed_) return false;
        return include_inactive || c.object_->active_in_hierarchy();
    }
    // The components one per-frame pass visits, in creation order. Additions go straight to their
    // place; removals only clear the component's flag and are compacted away before the pass (and
    // before destroyed components are freed), so activating or deactivating a level costs its own
    // components, not the scene's.
    struct PassList {
        uint8_t bit = 0;
        std::vector<Component*> items;
        bool dirty = false;    // holds components no longer listed
        bool running = false;
        size_t cursor = 0;     // while running: the index being visited
    };
    void sync_passes(Component& c);
    void sync_passes(Object& o);
    void list_add(PassList& list, Component& c);
    void tidy(PassList& list);
    template <class Fn>
    void run_pass(PassList& list, const char* what, Fn&& call);
    void queue_start(Component& c);
    void learn_lacking(Component& c, uint8_t bit);
    void awaken(Object& o);
    void send_enable(Object& o);
    void send_disable(Object& o);
    void start_pass();
    void physics_pass(double frame_time);
    void destroy_pass();
    void destroy_now(Object& o);
    void destroy_component_now(Component& c);
    void apply_pending_load();
    void switch_scene(int index, const void* prepared);
    void mark_destroyed(Object& o);
    template <class Fn>
    void hook(Component& c, const char* what, Fn&& fn);

    EngineConfig config_;
    TypeRegistry types_;
    Time time_;
    Random random_;
    MainThreadQueue main_queue_;
    Scheduler scheduler_;
    RoutineRunner routines_;
    Journal journal_;
    std::unordered_map<std::type_index, void*> services_;
    std::vector<Subsystem*> subsystems_;

    std::unordered_map<uint64_t, std::unique_ptr<Object>> objects_;  // every object not yet freed
    std::unordered_map<uint64_t, Object*> by_id_;                     // the live ones
    std::vector<Object*> roots_;
    std::vector<Component*> components_;           // creation order
    mutable std::unordered_map<std::type_index, TypedList> typed_cache_;
    mutable std::unordered_map<const ComponentType*, std::vector<Component*>> by_type_name_;
    mutable Index by_tag_;
    mutable Index by_name_;
    std::vector<Object*> freed_;                 // destroyed this pass, freed at its end
    std::vector<Component*> dead_components_;    // destroyed this pass, freed at its end
    std::vector<Object*> lost_components_;       // live objects that lost a component this pass
    std::unordered_map<uint64_t, DeferredPart> deferred_;  // by root id
    std::vector<DeferredPart*> building_;        // parts being built, innermost last
    PassList physics_list_{Component::k_physics_pass};
    PassList update_list_{Component::k_update_pass};
    PassList late_list_{Component::k_late_pass};
    std::unordered_map<std::type_index, uint8_t> lacking_by_type_;
    std::vector<Component*> pending_start_;  // created, not started; inactive ones leave until activated
    bool start_unsorted_ = false;
    uint64_t next_create_seq_ = 1;
    std::vector<Object*> pending_destroy_;
    std::vector<Component*> pending_destroy_components_;
    std::vector<Object*> batch_;
    int batch_depth_ = 0;
    uint64_t next_object_id_ = 1;
    uint64_t next_component_order_ = 1;

    std::vector<SceneEntry> build_list_;
    int active_scene_ = -1;
    int pending_load_ = -1;
    std::shared_ptr<AsyncLoad> async_;
    uint64_t scene_loads_ = 0;
    double accumulator_ = 0.0;
    EventList focus_lost_;
    std::vector<std::string> layer_names_;
};

// A scoped batch (see Engine::begin_batch).
class CreationBatch {
public:
    explicit CreationBatch(Engine& e) : engine_(e) { engine_.begin_batch(); }
    ~CreationBatch() { engine_.end_batch(); }
    CreationBatch(const CreationBatch&) = delete;
    CreationBatch& operator=(const CreationBatch&) = delete;

private:
    Engine& engine_;
};

}  // namespace engine
