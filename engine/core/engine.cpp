// The frame loop and object lifecycle. Every rule here is one game code depends on; see
// docs/engine.md for the frame order and tests/core for the pinned behaviour.
#include "engine/core/engine.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/core/log.h"

namespace engine {

namespace {

// Object ids and component orders kept free for a deferred part's content: far more than any
// level holds, and still leaving room for millions of parts in 64 bits.
constexpr uint64_t k_deferred_block = uint64_t{1} << 24;

// Needs `v` already ascending by `key`. A key above the last one is appended without a search, the
// usual case because ids and orders mostly grow. Otherwise binary search finds the place: with
// keys 1, 4, 9, a new 6 goes to index 2, and an equal key goes after the existing one.
template <class T, class Key>
void insert_sorted(std::vector<T>& v, T item, Key key) {
    if (v.empty() || key(v.back()) < key(item)) {
        v.push_back(item);
        return;
    }
    auto at = std::upper_bound(v.begin(), v.end(), key(item), [&](uint64_t k, const T& x) { return k < key(x); });
    v.insert(at, item);
}

// Binary search again, so `v` must be sorted by the same key. Removes one entry, and a key that is
// not present leaves the list as it was.
template <class T, class Key>
void erase_sorted(std::vector<T>& v, uint64_t k, Key key) {
    auto at = std::lower_bound(v.begin(), v.end(), k, [&](const T& x, uint64_t kk) { return key(x) < kk; });
    if (at != v.end() && key(*at) == k) v.erase(at);
}

}  // namespace

// The queue is swapped out under the lock and run with the lock released, so a function that posts
// more work does not deadlock. What it posts lands in the emptied queue and waits for the next
// drain.
size_t MainThreadQueue::drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(queue_);
    }
    for (auto& fn : batch) guarded("main-thread queue", fn);
    return batch.size();
}

Engine::Engine(EngineConfig config) : config_(config), random_(config.seed) {
    // The layers the game's content uses; the physics collision matrix is set per layer.
    layer_names_ = {"Default", "TransparentFX", "IgnoreRaycast", "", "Water", "UI", "", "",
                    "Particle", "Player", "Car", "Ground", "Trigger", "Traffic", "Props", ""};
    // Sixteen names are listed; layers 16 to 31 get empty ones, so `set_layer_name` can index up
    // to 31.
    layer_names_.resize(32);
}

void Engine::set_layer_name(int layer, std::string name) {
    if (layer < 0 || layer >= 32) {
        spdlog::error("layer {} is outside 0..31", layer);
        return;
    }
    layer_names_[static_cast<size_t>(layer)] = std::move(name);
}

// Unnamed layers are stored as empty strings, so an empty `name` is refused here instead of
// matching the first of them. If two layers share a name the lower index wins, and -1 means no
// match.
int Engine::layer_index(std::string_view name) const {
    for (size_t i = 0; i < layer_names_.size(); ++i)
        if (!name.empty() && layer_names_[i] == name) return static_cast<int>(i);
    return -1;
}

Engine::~Engine() {
    // Tear down without running game hooks: the process is ending or a test is done.
    routines_.clear();
    for (auto& [id, o] : objects_)
        for (auto& c : o->components_) c->destroyed_ = true;
    // Handles given out by `reference_into` still point at the root whose content they wait for.
    // That link is cut while the roots exist, before the objects go below.
    for (auto& [id, part] : deferred_) release_waiting(part);
    deferred_.clear();
    components_.clear();
    for (PassList* l : {&physics_list_, &update_list_, &late_list_}) l->items.clear();
    pending_start_.clear();
    typed_cache_.clear();
    by_type_name_.clear();
    by_tag_.clear();
    by_name_.clear();
    // Freed in creation order, as they were made.
    std::vector<std::unique_ptr<Object>> all;
    all.reserve(objects_.size());
    for (auto& [id, o] : objects_) all.push_back(std::move(o));
    objects_.clear();
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a->id() < b->id(); });
    all.clear();
}

// Game code called through here cannot break the loop that called it: an exception is logged with
// the component's path and the hook's name, then dropped. Callers set flags such as `created_` and
// `enable_sent_` before the call, so a hook that throws still counts as having run and is not
// retried.
template <class Fn>
void Engine::hook(Component& c, const char* what, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        spdlog::error("{} {}: {}", c.describe(), what, e.what());
    } catch (...) {
        spdlog::error("{} {}: unknown exception", c.describe(), what);
    }
}

// Negative values become zero. At zero, `run_frame` adds nothing to game time, so `delta_time` is
// 0 and no physics time builds up, while the unscaled clocks carry on.
void Engine::set_time_scale(float scale) {
    if (!(scale >= 0.0f)) scale = 0.0f;  // also catches NaN
    time_.time_scale = scale;
}

// ---------------------------------------------------------------- objects

uint64_t Engine::take_object_id() {
    // While deferred content is being built, ids come from the range `defer_content` set aside for
    // the innermost build. Its objects therefore sort where they would have if built at once. When
    // the range is used up, ids come from the shared counter, still unique but later in order.
    if (!building_.empty()) {
        DeferredPart& p = *building_.back();
        if (p.next_id < p.end_id) return p.next_id++;
    }
    return next_object_id_++;
}

// Same scheme as `take_object_id`, for the order by which components are visited in the passes and
// listed in the queries.
uint64_t Engine::take_component_order() {
    if (!building_.empty()) {
        DeferredPart& p = *building_.back();
        if (p.next_order < p.end_order) return p.next_order++;
    }
    return next_component_order_++;
}

Object& Engine::create_object(std::string name, Object* parent) {
    auto obj = std::make_unique<Object>(*this, std::move(name), take_object_id());
    Object& o = *obj;
    // `by_id_` is only a lookup and `objects_` is the owner. `destroy_now` drops the lookup entry
    // first, and the memory stays until the end of `destroy_pass`.
    by_id_[o.id_] = &o;
    objects_.emplace(o.id_, std::move(obj));
    if (parent) {
        o.parent_ = parent;
        parent->children_.push_back(&o);
    }
    // Inside a batch the object can be found by id but is not yet in the scene: it has no index
    // entry, is not among the roots and runs no hooks. `end_batch` does the rest.
    if (batch_depth_ > 0) {
        batch_.push_back(&o);
        return o;
    }
    o.in_scene_ = true;
    index_object(o);
    if (!parent) roots_.push_back(&o);
    o.active_in_hierarchy_ = o.active_self_ && (!parent || parent->active_in_hierarchy());
    if (o.active_in_hierarchy_) o.awakened_ = true;  // no components yet: nothing to run
    return o;
}

void Engine::begin_batch() { ++batch_depth_; }

void Engine::end_batch() {
    // Batches nest, and only the outermost end does the work. Depth is already zero when the hooks
    // below run, so objects they create join the scene at once, or form a new batch in the emptied
    // `batch_`.
    if (--batch_depth_ > 0) return;
    std::vector<Object*> batch;
    batch.swap(batch_);
    // Join the scene first, so that creation hooks see the whole new tree...
    for (Object* o : batch) {
        if (o->destroyed_ && !by_id_.count(o->id_)) continue;
        o->in_scene_ = true;
        index_object(*o);
        if (!o->parent_) roots_.push_back(o);
    }
    // Creation order matters here: a child reads its parent's flag, which a parent made earlier in
    // the batch has already settled. The flags are set for the whole batch before a creation hook
    // runs, so hooks see the final state of the tree.
    for (Object* o : batch) {
        o->active_in_hierarchy_ = o->active_self_ && !o->destroyed_ &&
                                  (!o->parent_ || (o->parent_->in_scene_ && o->parent_->active_in_hierarchy()));
    }
    // ...then run them in creation order for the objects that are active.
    for (Object* o : batch) {
        // Hooks of earlier objects in this loop can destroy, deactivate or wake later ones, so
        // each is checked again just before its turn.
        if (!by_id_.count(o->id_)) continue;
        if (!o->active_in_hierarchy() || o->awakened_) continue;
        // Content that waits to be built comes first, and wakes with its root.
        if (o->deferred_) build_deferred(*o);
        // Checked once more because `build_deferred` wakes a root that was already active, and a
        // second `awaken` would be redundant.
        if (!o->awakened_) awaken(*o);
    }
}

void Engine::on_component_added(Component& c) {
    c.order_ = take_component_order();
    // What earlier instances of the same class taught the engine is copied over, so a new
    // component is not put in the list of a pass whose hook its class leaves to the base.
    if (auto it = lacking_by_type_.find(std::type_index(typeid(c))); it != lacking_by_type_.end()) c.lacks_ = it->second;
    auto by_order = [](const Component* x) { return x->order_; };
    insert_sorted(components_, &c, by_order);
    // These caches hold just the types someone has asked for. Each must receive the new component
    // in creation order, because `destroy_pass` later removes entries by binary search on that
    // order.
    for (auto& [type, list] : typed_cache_)
        if (void* t = list.cast(&c)) insert_sorted(list.items, TypedEntry{&c, t}, [](const TypedEntry& e) { return e.component->order_; });
    for (auto& [type, list] : by_type_name_)
        if (type->is_instance(c)) insert_sorted(list, &c, by_order);
    Object& o = *c.object_;
    // On an object that is inactive or still in a batch no hook runs yet. `send_enable` sends them
    // when the object wakes.
    if (!o.in_scene_ || !o.active_in_hierarchy()) return;
    c.created_ = true;
    // Queued before `on_create` runs, so a component that this hook adds gets a higher
    // `create_seq_` and starts after this one.
    queue_start(c);
    hook(c, "on_create", [&] { c.on_create(); });
    if (c.enabled_ && !c.destroyed_ && o.active_in_hierarchy()) {
        c.enable_sent_ = true;
        hook(c, "on_enable", [&] { c.on_enable(); });
    }
}

// The sequence number is given once and kept, with zero meaning none yet. A component disabled
// before its first start and enabled later goes back to its original place: if the queue ends with
// number 9 and number 4 comes back, `start_unsorted_` is raised and `start_pass` sorts. A
// component already queued or started is not added again.
void Engine::queue_start(Component& c) {
    if (c.create_seq_ == 0) c.create_seq_ = next_create_seq_++;
    if (c.start_queued_ || c.started_) return;
    c.start_queued_ = true;
    if (!pending_start_.empty() && pending_start_.back()->create_seq_ > c.create_seq_) start_unsorted_ = true;
    pending_start_.push_back(&c);
}

// ---------------------------------------------------------------- pass lists

void Engine::sync_passes(Component& c) {
    const bool live = c.created_ && !c.destroyed_ && c.enabled_ && c.object_->active_in_hierarchy();
    if (live && !c.started_) queue_start(c);
    const bool run = live && c.started_;
    for (PassList* l : {&physics_list_, &update_list_, &late_list_}) {
        const bool want = run && !(c.lacks_ & l->bit);
        if (want == static_cast<bool>(c.listed_ & l->bit)) continue;
        if (want) {
            c.listed_ |= l->bit;
            // `listed_` says whether a pass should visit the component, `in_lists_` whether its
            // pointer is still in the vector. One switched off and on again before `tidy` is still
            // in place, and adding it a second time would run its hook twice per pass.
            if (!(c.in_lists_ & l->bit)) list_add(*l, c);
        } else {
            // Only the bit is cleared and the pointer stays, because taking it out here could
            // shift the items under a pass that is walking them.
            c.listed_ &= static_cast<uint8_t>(~l->bit);
            l->dirty = true;
        }
    }
}

void Engine::sync_passes(Object& o) {
    for (size_t i = 0; i < o.components_.size(); ++i) sync_passes(*o.components_[i]);
}

void Engine::list_add(PassList& l, Component& c) {
    c.in_lists_ |= l.bit;
    auto& v = l.items;
    // Straight to its place by creation order (a pointer move per listed component, cheaper than
    // sorting each frame when effects and panels switch on and off). Mid-pass, a later component
    // still runs in this pass and an earlier one waits for the next, as if it had been listed all along.
    auto at = std::upper_bound(v.begin(), v.end(), c.order_,
                               [](uint64_t order, const Component* x) { return order < x->order_; });
    const auto index = static_cast<size_t>(at - v.begin());
    v.insert(at, &c);
    // An insertion at or before the cursor pushes the running component one place back. With the
    // cursor at 3 and an insertion at 2, the running one moves to 4 and the cursor follows;
    // otherwise the loop would step onto it again and run it twice.
    if (l.running && index <= l.cursor) ++l.cursor;
}

// Removes the pointers that `sync_passes` only marked. It shifts items without adjusting `cursor`,
// so it belongs between passes: `run_pass` calls it before walking, and `destroy_pass` before
// freeing components.
void Engine::tidy(PassList& l) {
    if (l.dirty) {
        l.dirty = false;
        std::erase_if(l.items, [&](Component* c) {
            if (c->listed_ & l.bit) return false;
            c->in_lists_ &= static_cast<uint8_t>(~l.bit);
            return true;
        });
    }
}

// Reached when a base hook has just set its bit in `lacks_`. The knowledge is stored by concrete
// class for components added later, and this one is delisted now. Other existing instances drop
// out one by one as their own base hook runs.
void Engine::learn_lacking(Component& c, uint8_t bit) {
    lacking_by_type_[std::type_index(typeid(c))] |= bit;
    sync_passes(c);
}

template <class Fn>
void Engine::run_pass(PassList& l, const char* what, Fn&& call) {
    tidy(l);
    // Components created during the pass wait for the next one (they have not started anyway).
    const uint64_t limit = next_component_order_;
    l.running = true;
    // Walked by index with the size read each time, because a hook can enable or activate
    // components and so insert into this very list.
    for (l.cursor = 0; l.cursor < l.items.size(); ++l.cursor) {
        Component* c = l.items[l.cursor];
        // A component delisted earlier in this pass is still in the vector, so its bit decides.
        // The flags on the next line are read afresh too, since an earlier hook may have changed
        // them before the lists were brought in line.
        if (!(c->listed_ & l.bit) || c->order_ >= limit) continue;
        if (!c->enabled_ || c->destroyed_ || !c->object_->active_in_hierarchy()) continue;
        hook(*c, what, [&] { call(*c); });
        if (c->lacks_ & l.bit) learn_lacking(*c, l.bit);
    }
    l.running = false;
}

// No `sync_passes` is needed here: the components are queued by `send_enable` and enter the pass
// lists when `start_pass` has started them.
void Engine::awaken(Object& o) {
    o.awakened_ = true;
    send_enable(o);
}

// Creation hooks for components that never had them, enable hooks for the enabled ones; one
// component at a time, as the engines we follow do.
void Engine::send_enable(Object& o) {
    // An `on_create` may add components to this same object, so the loop uses an index. Since the
    // object is active, the added ones have had their hooks from `on_component_added`, and their
    // `created_` and `enable_sent_` flags keep them from getting them twice.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (c.destroyed_) continue;
        if (!c.created_) {
            c.created_ = true;
            queue_start(c);
            hook(c, "on_create", [&] { c.on_create(); });
        }
        if (!o.active_in_hierarchy()) return;  // a creation hook deactivated its own object
        // `on_create` may have disabled the component, destroyed it, or toggled it so that
        // `on_enable` was already sent. Each of these is ruled out before sending.
        if (c.enabled_ && !c.enable_sent_ && !c.destroyed_) {
            c.enable_sent_ = true;
            hook(c, "on_enable", [&] { c.on_enable(); });
        }
    }
}

// Pairs each `on_enable` with one `on_disable`; a component that was disabled already hears
// nothing. Routines stop for every component here, enabled or not, whereas
// `component_enabled_changed` leaves them running. Delayed calls are not cancelled.
void Engine::send_disable(Object& o) {
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (c.enable_sent_) {
            c.enable_sent_ = false;
            hook(c, "on_disable", [&] { c.on_disable(); });
        }
        routines_.stop_all(c);
    }
}

// Objects still in a batch are skipped, as `end_batch` works out their flag. Otherwise the
// parent's state is combined with the object's own in `apply_activation`.
void Engine::object_activation_changed(Object& root, bool /*was_active*/) {
    if (!root.in_scene_) return;
    apply_activation(root, !root.parent_ || root.parent_->active_in_hierarchy());
}

// Walks the subtree applying the new flags as it goes; hooks may change the tree under us, so
// each level works on a copy of its children.
void Engine::apply_activation(Object& o, bool parent_active) {
    const bool now = parent_active && o.active_self_ && !o.destroyed_;
    const bool before = o.active_in_hierarchy_;
    // Content built on first activation is made while its root still reads as inactive, so it
    // wakes below exactly as content built with the scene would.
    if (now && !before && o.deferred_) build_deferred(o);
    // Set before the hooks so that they, and components they add, see the new state. An object's
    // own components hear of the change before its children do.
    o.active_in_hierarchy_ = now;
    if (now && !before) {
        o.awakened_ = true;
        send_enable(o);
        sync_passes(o);
    } else if (!now && before) {
        send_disable(o);
        sync_passes(o);
    }
    const std::vector<Object*> kids = o.children_;
    for (Object* k : kids)
        if (k->parent_ == &o) apply_activation(*k, o.active_in_hierarchy_);
}

void Engine::component_enabled_changed(Component& c) {
    Object& o = *c.object_;
    // On an inactive object the change has no effect yet: `send_enable` looks at `enabled_` when
    // the object wakes.
    if (!o.in_scene_ || !o.active_in_hierarchy() || c.destroyed_) return;
    if (c.enabled_) {
        if (!c.created_) {
            c.created_ = true;
            queue_start(c);
            hook(c, "on_create", [&] { c.on_create(); });
        }
        // `enabled_` is tested a second time because `on_create` may have disabled the component
        // again.
        if (!c.enable_sent_ && c.enabled_) {
            c.enable_sent_ = true;
            hook(c, "on_enable", [&] { c.on_enable(); });
        }
    } else if (c.enable_sent_) {
        c.enable_sent_ = false;
        hook(c, "on_disable", [&] { c.on_disable(); });
    }
    sync_passes(c);
}

void Engine::detach_root(Object& o) { roots_.erase(std::remove(roots_.begin(), roots_.end(), &o), roots_.end()); }
void Engine::attach_root(Object& o) { roots_.push_back(&o); }

// Flags the whole subtree at once, so lookups such as `find_by_name` skip it from now on. Hooks
// and removal wait for `destroy_pass`.
void Engine::mark_destroyed(Object& o) {
    o.destroyed_ = true;
    for (Object* c : o.children_) mark_destroyed(*c);
}

void Engine::destroy(Object& object, double delay) {
    if (object.destroyed_) return;
    if (delay > 0.0) {
        // The closure keeps the id, not the pointer, and looks the object up when the delay is
        // over, so an object already gone is skipped. The delay counts in game time, so it stands
        // still at a time scale of zero. Zero or negative delays mark the object at once.
        const uint64_t id = object.id_;
        scheduler_.schedule(&object, nullptr, [this, id] {
            if (Object* o = find_by_id(id)) destroy(*o);
        }, time_.time, delay, 0, false);
        return;
    }
    mark_destroyed(object);
    pending_destroy_.push_back(&object);
}

void Engine::destroy(Component& component) {
    if (component.destroyed_) return;
    component.destroyed_ = true;
    // Takes the component out of the per-frame passes immediately, even for the rest of this
    // frame. Its `on_disable` and `on_destroy` still wait for `destroy_pass`.
    sync_passes(component);
    pending_destroy_components_.push_back(&component);
}

// The flag goes on the topmost object because `switch_scene` looks only at roots. Keeping a child
// therefore keeps the whole tree it hangs in.
void Engine::keep_across_loads(Object& object) {
    Object* root = &object;
    while (root->parent_) root = root->parent_;
    root->persistent_ = true;
}

// Runs the final hooks and cuts the component off, but frees nothing. A component that never got
// `on_create` gets no `on_destroy` either. Calls and routines are dropped after the hooks, so
// those a final hook starts go too.
void Engine::destroy_component_now(Component& c) {
    if (c.enable_sent_) {
        c.enable_sent_ = false;
        hook(c, "on_disable", [&] { c.on_disable(); });
    }
    if (c.created_) hook(c, "on_destroy", [&] { c.on_destroy(); });
    scheduler_.cancel_all(&c);
    routines_.stop_all(c);
    c.destroyed_ = true;
    sync_passes(c);
    // Empties the references to this component and also marks its final hooks as done:
    // `destroy_pass` tests this pointer so that they do not run twice.
    c.life_->component = nullptr;
    dead_components_.push_back(&c);
    // Only a surviving object needs its component list cleaned afterwards; a destroyed one takes
    // its components with it when it is freed.
    if (!c.object_->destroyed_) lost_components_.push_back(c.object_);
}

void Engine::destroy_now(Object& o) {
    // An object and its parent can both be waiting for destruction. Whichever comes second finds
    // its id gone and stops here.
    if (!by_id_.count(o.id_)) return;
    o.destroyed_ = true;
    // Children first.
    const std::vector<Object*> kids = o.children_;
    for (Object* k : kids) destroy_now(*k);
    for (size_t i = 0; i < o.components_.size(); ++i) destroy_component_now(*o.components_[i]);
    scheduler_.cancel_all(&o);
    if (o.parent_) {
        auto& sib = o.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &o), sib.end());
        o.parent_ = nullptr;
    } else {
        detach_root(o);
    }
    o.active_in_hierarchy_ = false;
    o.life_->object = nullptr;
    // Content that was never built is given up with its root: the builder is dropped, and
    // references waiting for it stop waiting and stay empty.
    if (o.deferred_) {
        o.deferred_ = false;
        if (auto it = deferred_.find(o.id_); it != deferred_.end()) {
            release_waiting(it->second);
            deferred_.erase(it);
        }
    }
    by_id_.erase(o.id_);
    // Gone for lookups, but kept in memory until `destroy_pass` has cleared the lists and indexes
    // that still hold its pointer.
    freed_.push_back(&o);
}

void Engine::destroy_pass() {
    // Hooks run here may destroy more; keep going until nothing is left.
    while (!pending_destroy_.empty() || !pending_destroy_components_.empty()) {
        std::vector<Object*> objs;
        objs.swap(pending_destroy_);
        // Destroying one object can take down others in the same batch. Looking each up by id just
        // before its turn leaves out those already done.
        std::vector<uint64_t> ids;
        for (Object* o : objs) ids.push_back(o->id_);
        for (uint64_t id : ids)
            if (Object* o = find_by_id(id)) destroy_now(*o);
        std::vector<Component*> comps;
        comps.swap(pending_destroy_components_);
        for (Component* c : comps)
            if (c->life_->component) destroy_component_now(*c);
    }
    if (dead_components_.empty() && freed_.empty()) return;
    // Only what died is taken out, unless most of the scene went at once (a scene change):
    // then one sweep of each list is cheaper than finding every entry.
    auto by_order = [](const Component* x) { return x->order_; };
    auto dead = [](const Component* c) { return c->destroyed_; };
    // With 1000 components listed, 300 deaths (300 * 4 = 1200) sweep the lists once, while 200
    // deaths (800) are looked up one by one. Both leave the same entries in the same order.
    if (dead_components_.size() * 4 > components_.size()) {
        std::erase_if(components_, dead);
        for (auto& [type, list] : typed_cache_)
            std::erase_if(list.items, [](const TypedEntry& e) { return e.component->destroyed_; });
        for (auto& [type, list] : by_type_name_) std::erase_if(list, dead);
    } else {
        for (Component* c : dead_components_) {
            erase_sorted(components_, c->order_, by_order);
            for (auto& [type, list] : typed_cache_)
                if (list.cast(c))
                    erase_sorted(list.items, c->order_, [](const TypedEntry& e) { return e.component->order_; });
            for (auto& [type, list] : by_type_name_)
                if (type->is_instance(*c)) erase_sorted(list, c->order_, by_order);
        }
    }
    // A component can die before its first start, and `start_pass` would otherwise follow a
    // pointer to freed memory.
    if (!dead_components_.empty())
        pending_start_.erase(std::remove_if(pending_start_.begin(), pending_start_.end(), dead), pending_start_.end());
    // The lists must let go of destroyed components before those are freed below.
    for (PassList* l : {&physics_list_, &update_list_, &late_list_}) tidy(*l);
    for (Object* o : lost_components_) {
        if (!by_id_.count(o->id_)) continue;  // freed below, with its components
        std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) {
            return c->destroyed_ && !c->life_->component;
        });
    }
    lost_components_.clear();
    dead_components_.clear();
    // `by_id_` has already lost the freed objects, so the comparison is with the survivors: 100
    // freed and 300 left rebuilds the indexes, 50 freed and 300 left removes entries singly.
    if (freed_.size() * 4 > by_id_.size()) {
        for (Object* o : freed_) o->indexed_ = false;
        rebuild_indexes();
    } else {
        for (Object* o : freed_) unindex_object(*o);
    }
    // Freeing comes last because the clean-up above still reads the ids, names and orders of the
    // dead.
    std::vector<Object*> freed;
    freed.swap(freed_);
    for (Object* o : freed) objects_.erase(o->id_);
}

Object& Engine::clone(const Object& original, Object* parent) {
    return clone(original, original.position(), original.rotation(), parent);
}

Object& Engine::clone(const Object& original, const Vec3& position, const Quat& rotation, Object* parent) {
    std::unordered_map<uint64_t, Object*> map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    // Holds the copies' creation hooks back until the function is left, so they run with fields,
    // parent and pose in place. If the caller has a batch open, they wait for that one.
    CreationBatch batch(*this);
    std::function<Object&(const Object&, Object*)> copy_tree = [&](const Object& src, Object* dst_parent) -> Object& {
        // Content still waiting to be built has no objects to copy, so cloning forces the original
        // to build it first.
        if (src.deferred_) build_deferred(const_cast<Object&>(src));
        Object& dst = create_object(src.name_, dst_parent);
        dst.tag_ = src.tag_;
        dst.layer_ = src.layer_;
        dst.active_self_ = src.active_self_;
        dst.local_position_ = src.local_position_;
        dst.local_rotation_ = src.local_rotation_;
        dst.local_scale_ = src.local_scale_;
        map[src.id_] = &dst;
        for (const auto& c : src.components_) {
            if (c->destroyed_) continue;
            if (!c->type_ || !c->type_->create) {
                spdlog::warn("{}: component {} cannot be copied (not registered)", src.path(), c->type_name());
                continue;
            }
            auto fresh = c->type_->create();
            // Copied before the component is attached, so that a disabled original gives a copy
            // that gets no `on_enable`.
            fresh->enabled_ = c->enabled_;
            Component& added = dst.add_component(std::move(fresh), c->type_);
            pairs.emplace_back(c.get(), &added);
        }
        for (Object* k : src.children_)
            if (!k->destroyed_) copy_tree(*k, &dst);
        return dst;
    };
    Object& root = copy_tree(original, nullptr);
    // The name can be written directly because the batch keeps the copy out of the indexes until
    // later; `index_object` then files it under the new name.
    root.name_ = original.name_ + "(Clone)";
    FieldContext ctx;
    ctx.types = &types_;
    // Fields are copied in a second round, when the whole tree exists, because a field may refer
    // to an object that comes later in the tree.
    for (auto& [src, dst] : pairs) {
        ctx.self = &dst->object();
        ctx.resolve = [&](std::string_view path) -> Object* {
            if (!path.empty() && path.front() == '/') return find_by_path(path);
            return ctx.self->find_descendant(path);
        };
        // References inside the tree move to the copies and those pointing outside keep their
        // target. If the object with id 5 was copied to id 90, a field holding 5 ends up at 90,
        // while one holding an outside 7 still means 7.
        ctx.resolve_id = [&](uint64_t id) -> Object* {
            auto it = map.find(id);
            return it != map.end() ? it->second : find_by_id(id);
        };
        for (const FieldInfo* f : src->type_->all_fields()) {
            // Caught per field, so one that fails to copy is logged and the rest of the component
            // is still filled in.
            try {
                f->read(dst, f->write(src), ctx);
            } catch (const std::exception& e) {
                spdlog::error("{}: copying field {}: {}", dst->describe(), f->name, e.what());
            }
        }
    }
    if (parent) root.set_parent(parent, false);
    root.set_pose(position, rotation);
    return root;
}

// ---------------------------------------------------------------- queries

// ---------------------------------------------------------------- indexes

void Engine::index_add(Index& index, const std::string& key, Object& o) {
    auto it = index.find(key);
    if (it == index.end()) it = index.emplace(key, Bucket{}).first;
    Bucket& b = it->second;
    // Appending is kept cheap: an id below the last one only marks the bucket, and the sort waits
    // until someone reads or removes.
    if (!b.items.empty() && b.items.back()->id_ > o.id_) b.unsorted = true;
    b.items.push_back(&o);
}

// `key` must be the one the object was filed under, not necessarily its current name or tag. The
// bucket is sorted first because removal uses binary search, and an empty bucket is dropped.
void Engine::index_remove(Index& index, const std::string& key, Object& o) {
    auto it = index.find(key);
    if (it == index.end()) return;
    Bucket& b = it->second;
    auto by_id = [](const Object* x) { return x->id_; };
    if (b.unsorted) {
        std::sort(b.items.begin(), b.items.end(), [](const Object* x, const Object* y) { return x->id_ < y->id_; });
        b.unsorted = false;
    }
    erase_sorted(b.items, o.id_, by_id);
    if (b.items.empty()) index.erase(it);
}

// Returns the bucket itself, not a copy, so creating, renaming or freeing objects while walking it
// could invalidate the list. Null means nothing is filed under `key`.
const std::vector<Object*>* Engine::index_find(const Index& index, std::string_view key) const {
    auto it = index.find(key);
    if (it == index.end()) return nullptr;
    // Objects joining out of creation order (content built later, renames) are sorted once, here.
    Bucket& b = const_cast<Bucket&>(it->second);
    if (b.unsorted) {
        std::sort(b.items.begin(), b.items.end(), [](const Object* x, const Object* y) { return x->id_ < y->id_; });
        b.unsorted = false;
    }
    return &b.items;
}

namespace {
// Most objects keep the default tag and nobody looks for it: it is not indexed.
constexpr std::string_view k_default_tag = "Untagged";
}  // namespace

void Engine::index_object(Object& o) {
    if (o.indexed_) return;
    o.indexed_ = true;
    index_add(by_name_, o.name_, o);
    if (o.tag_ != k_default_tag) index_add(by_tag_, o.tag_, o);
}

void Engine::unindex_object(Object& o) {
    if (!o.indexed_) return;
    o.indexed_ = false;
    index_remove(by_name_, o.name_, o);
    if (o.tag_ != k_default_tag) index_remove(by_tag_, o.tag_, o);
}

// Expects the new name and tag to be in the object already, with the old ones passed in because
// they tell which bucket to leave. An object not yet indexed needs nothing: it is filed under its
// current values when it joins.
void Engine::object_renamed(Object& o, const std::string& old_name, const std::string& old_tag) {
    if (!o.indexed_) return;
    if (old_name != o.name_) {
        index_remove(by_name_, old_name, o);
        index_add(by_name_, o.name_, o);
    }
    if (old_tag != o.tag_) {
        if (old_tag != k_default_tag) index_remove(by_tag_, old_tag, o);
        if (o.tag_ != k_default_tag) index_add(by_tag_, o.tag_, o);
    }
}

void Engine::rebuild_indexes() {
    by_tag_.clear();
    by_name_.clear();
    std::vector<Object*> live;
    // Sorted by id before filing, so each bucket fills in order and needs no sort later.
    // `indexed_` has to be cleared first, or `index_object` would take the object as already filed
    // and skip it.
    live.reserve(by_id_.size());
    for (auto& [id, o] : by_id_)
        if (o->in_scene_) {
            o->indexed_ = false;
            live.push_back(o);
        }
    std::sort(live.begin(), live.end(), [](const Object* x, const Object* y) { return x->id_ < y->id_; });
    for (Object* o : live) index_object(*o);
}

// ---------------------------------------------------------------- queries

Object* Engine::find_by_name(std::string_view name, bool include_inactive) const {
    if (const auto* list = index_find(by_name_, name))
        for (Object* o : *list)
            if (!o->destroyed_ && (include_inactive || o->active_in_hierarchy())) return o;
    return nullptr;
}

Object* Engine::find_by_tag(std::string_view tag) const {
    // The default tag has no bucket, so this goes through all objects and sorts the matches, far
    // slower than asking for another tag.
    if (tag == k_default_tag) {
        const auto all = find_all_by_tag(tag);
        return all.empty() ? nullptr : all.front();
    }
    if (const auto* list = index_find(by_tag_, tag))
        for (Object* o : *list)
            if (o->active_in_hierarchy()) return o;
    return nullptr;
}

std::vector<Object*> Engine::find_all_by_tag(std::string_view tag) const {
    std::vector<Object*> out;
    if (tag == k_default_tag) {
        for (const auto& [id, o] : by_id_)
            if (o->tag_ == tag && o->in_scene_ && o->active_in_hierarchy()) out.push_back(o);
        std::sort(out.begin(), out.end(), [](const Object* x, const Object* y) { return x->id_ < y->id_; });
        return out;
    }
    if (const auto* list = index_find(by_tag_, tag))
        for (Object* o : *list)
            if (o->active_in_hierarchy()) out.push_back(o);
    return out;
}

// "/Car/Body/Wheel" looks for a root "Car" and asks it for "Body/Wheel". Roots may share a name:
// if the first lacks the rest of the path, the next one is tried. A path without a leading slash
// finds nothing.
Object* Engine::find_by_path(std::string_view path) const {
    if (path.empty() || path.front() != '/') return nullptr;
    path.remove_prefix(1);
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (Object* r : roots_) {
        if (r->name_ != first || r->destroyed_) continue;
        if (slash == std::string_view::npos) return r;
        if (Object* found = r->find_descendant(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

Object* Engine::find_by_id(uint64_t id) const {
    auto it = by_id_.find(id);
    return it == by_id_.end() ? nullptr : it->second;
}

std::vector<Component*> Engine::find_components_by_type_name(std::string_view type, bool include_inactive) const {
    std::vector<Component*> out;
    const ComponentType* t = types_.find(type);
    if (!t) return out;
    // The first request for a type scans all components, in creation order. After that
    // `on_component_added` and `destroy_pass` keep the list current, even when it is empty.
    // Callers get a filtered copy they may change.
    auto [it, inserted] = by_type_name_.try_emplace(t);
    if (inserted)
        for (Component* c : components_)
            if (t->is_instance(*c)) it->second.push_back(c);
    for (Component* c : it->second)
        if (visible(*c, include_inactive) && c->object_->in_scene_) out.push_back(c);
    return out;
}

// ---------------------------------------------------------------- content built when needed

void Engine::defer_content(Object& root, std::function<void(Object&)> build) {
    if (root.deferred_ || !build) return;
    DeferredPart part;
    part.build = std::move(build);
    // Both counters jump a whole block ahead. With `next_object_id_` at 100, the part owns 100 to
    // 16777315 and the next ordinary object gets 16777316. `end_id` itself is outside the range. A
    // root that already has content waiting keeps its first builder.
    part.next_id = next_object_id_;
    part.end_id = next_object_id_ += k_deferred_block;
    part.next_order = next_component_order_;
    part.end_order = next_component_order_ += k_deferred_block;
    root.deferred_ = true;
    deferred_[root.id_] = std::move(part);
}

void Engine::build_deferred(Object& root) {
    if (!root.deferred_) return;
    // Cleared before building, so a request for the same root from inside the build returns at
    // once. The part is also moved out of the map first, since a builder may defer content of its
    // own and change the map.
    root.deferred_ = false;
    auto it = deferred_.find(root.id_);
    if (it == deferred_.end()) return;
    DeferredPart part = std::move(it->second);
    deferred_.erase(it);
    // Built as if inactive, so nothing wakes inside the build; a root that is already active
    // (activated while its scene was still being made) wakes with its content afterwards.
    const bool was_active = root.active_in_hierarchy_;
    root.active_in_hierarchy_ = false;
    building_.push_back(&part);
    try {
        part.build(root);
    } catch (const std::exception& e) {
        spdlog::error("{}: building its content failed: {}", root.path(), e.what());
    }
    // A builder that did not claim the references itself (the loader does, before it sets fields).
    claim_references(root, &part);
    building_.pop_back();
    if (part.next_id >= part.end_id || part.next_order >= part.end_order)
        spdlog::error("{}: its content outgrew the ids kept for it; later objects may run out of creation order",
                      root.path());
    release_waiting(part, &root);
    root.active_in_hierarchy_ = was_active;
    // Wakes the root here only if nobody else will. When `apply_activation` calls, the root still
    // reads as inactive and the caller wakes it; inside a batch that is left to `end_batch`.
    if (was_active && batch_depth_ == 0) {
        root.awakened_ = true;
        send_enable(root);
        sync_passes(root);
        const std::vector<Object*> kids = root.children_;
        for (Object* k : kids)
            if (k->parent_ == &root) apply_activation(*k, root.active_in_hierarchy_);
    }
}

// Ids are collected first because building changes `deferred_`, and sorted so the order does not
// depend on the map. Content deferred by one of these builds is not included.
void Engine::build_deferred_parts() {
    std::vector<uint64_t> ids;
    for (const auto& [id, part] : deferred_) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    for (uint64_t id : ids)
        if (Object* o = find_by_id(id)) build_deferred(*o);
}

// Gives out a reference to an object that does not exist yet, to be filled by `claim_references`.
// Requests for the same path share one life, and the first `referrer` is the one named in errors.
// Null means the root has nothing waiting.
std::shared_ptr<ObjectLife> Engine::reference_into(Object& root, std::string relative_path, std::string referrer) {
    auto it = deferred_.find(root.id_);
    if (!root.deferred_ || it == deferred_.end()) return nullptr;
    for (const auto& w : it->second.waiting)
        if (w.path == relative_path) return w.life;
    auto life = std::make_shared<ObjectLife>();
    life->waiting_in = &root;
    it->second.waiting.push_back({std::move(relative_path), std::move(referrer), life});
    return life;
}

void Engine::claim_references(Object& root) {
    if (!building_.empty()) claim_references(root, building_.back());
}

void Engine::claim_references(Object& root, DeferredPart* part) {
    for (auto& w : part->waiting) {
        if (!w.life->waiting_in) continue;
        // Cleared before the lookup, so a path that leads nowhere leaves a plain empty reference
        // instead of one that waits forever.
        w.life->waiting_in = nullptr;
        Object* o = root.find_descendant(w.path);
        // Made in this build and not referred to yet (only the object holds its life): it takes
        // over the reference's life, so both read the same and both empty when it goes.
        if (!o || o == &root || o->life_.use_count() != 1) {
            spdlog::error("{}: no object at \"{}/{}\"", w.referrer, root.path(), w.path);
            continue;
        }
        o->life_ = w.life;
        w.life->object = o;
    }
}

// Without `built` the references are emptied silently, as when the root is destroyed unbuilt. With
// it, each one still waiting is reported as a path its content did not provide.
void Engine::release_waiting(DeferredPart& part, const Object* built) {
    for (auto& w : part.waiting) {
        if (!w.life->waiting_in) continue;
        w.life->waiting_in = nullptr;
        if (built) spdlog::error("{}: no object at \"{}/{}\"", w.referrer, built->path(), w.path);
    }
    part.waiting.clear();
}

// ---------------------------------------------------------------- scenes

void Engine::set_build_list(std::vector<SceneEntry> entries) { build_list_ = std::move(entries); }

int Engine::build_index_of(std::string_view name) const {
    for (size_t i = 0; i < build_list_.size(); ++i)
        if (build_list_[i].name == name) return static_cast<int>(i);
    return -1;
}

std::string Engine::active_scene_name() const {
    if (active_scene_ < 0 || active_scene_ >= static_cast<int>(build_list_.size())) return {};
    return build_list_[static_cast<size_t>(active_scene_)].name;
}

void Engine::load_scene(int build_index) {
    if (build_index < 0 || build_index >= static_cast<int>(build_list_.size())) {
        spdlog::error("scene load: no scene at build index {} (the build list has {})", build_index,
                      build_list_.size());
        return;
    }
    // Only noted here; `apply_pending_load` makes the change near the end of the frame. The
    // current scene runs on until then, and a second call before that replaces the first.
    pending_load_ = build_index;
}

void Engine::load_scene(std::string_view name) {
    const int index = build_index_of(name);
    if (index < 0) {
        spdlog::error("scene load: no scene named \"{}\" in the build list", name);
        return;
    }
    load_scene(index);
}

// An unknown name returns a handle already marked as failed, not null, and leaves a load in
// progress alone.
std::shared_ptr<AsyncLoad> Engine::load_scene_async(std::string_view name) {
    auto op = std::make_shared<AsyncLoad>();
    op->index_ = build_index_of(name);
    if (op->index_ < 0) {
        spdlog::error("scene load: no scene named \"{}\" in the build list", name);
        op->failed_ = true;
        return op;
    }
    async_ = op;
    return op;
}

// Frees the old scene's objects before returning, so a hook running on one of them has to use
// `load_scene` instead. `prepared` lives until the new scene is built.
void Engine::load_scene_now(int build_index) {
    if (build_index < 0 || build_index >= static_cast<int>(build_list_.size())) {
        spdlog::error("scene load: no scene at build index {}", build_index);
        return;
    }
    const auto& entry = build_list_[static_cast<size_t>(build_index)];
    std::shared_ptr<const void> prepared = entry.prepare ? entry.prepare() : nullptr;
    switch_scene(build_index, prepared.get());
}

void Engine::switch_scene(int index, const void* prepared) {
    // Everything but the long-lived objects goes, with hooks, calls and routines.
    const std::vector<Object*> old_roots = roots_;
    for (Object* r : old_roots)
        if (!r->persistent_) {
            mark_destroyed(*r);
            pending_destroy_.push_back(r);
        }
    destroy_pass();
    // Leftover physics time belongs to the old scene and would otherwise count toward the new
    // one's first step.
    accumulator_ = 0.0;
    for (Subsystem* s : subsystems_) s->scene_unloaded(*this);
    active_scene_ = index;
    ++scene_loads_;
    const auto& entry = build_list_[static_cast<size_t>(index)];
    {
        // Closing this scope runs the creation hooks, so they are done when the subsystems hear
        // `scene_loaded`. A builder that throws is logged, and what it had made so far still joins
        // the scene.
        CreationBatch batch(*this);
        if (entry.build) {
            try {
                entry.build(*this, prepared);
            } catch (const std::exception& e) {
                spdlog::error("building scene \"{}\" failed: {}", entry.name, e.what());
            }
        }
    }
    for (Subsystem* s : subsystems_) s->scene_loaded(*this);
}

void Engine::shutdown() {
    // Like a scene unload that takes the long-lived objects too: hooks run while every service
    // is still there, so bodies, sounds and devices are released in order.
    const std::vector<Object*> old_roots = roots_;
    for (Object* r : old_roots) {
        mark_destroyed(*r);
        pending_destroy_.push_back(r);
    }
    destroy_pass();
    for (Subsystem* s : subsystems_) s->scene_unloaded(*this);
    subsystems_.clear();
    services_.clear();
}

void Engine::apply_pending_load() {
    if (pending_load_ >= 0) {
        const int index = pending_load_;
        // Cleared before loading, so a creation hook in the new scene can ask for another load and
        // have it kept for the next frame.
        pending_load_ = -1;
        if (async_ && !async_->done_) {
            // A plain load wins over an asynchronous one still held back.
            async_->failed_ = true;
            async_.reset();
        }
        load_scene_now(index);
        return;
    }
    if (!async_) return;
    AsyncLoad& op = *async_;
    if (op.failed_) {
        async_.reset();
        return;
    }
    if (!op.prepared_) {
        // Preparing on the main thread keeps headless runs deterministic; the bar still moves
        // because activation is a separate, later step.
        const auto& entry = build_list_[static_cast<size_t>(op.index_)];
        // An entry without a prepare step gets a placeholder value, because a null `prepared_`
        // means this stage is still to come. The switch happens in a later frame at the earliest,
        // once `allow_` is set.
        op.prepared_ = entry.prepare ? entry.prepare() : std::make_shared<int>(0);
        op.progress_ = 0.9f;
        return;
    }
    if (!op.allow_) return;
    // `op` refers to what `async_` holds, so `keep` keeps it alive. `async_` is emptied before the
    // switch so that a load started by the new scene's hooks is not thrown away afterwards.
    auto keep = async_;
    async_.reset();
    switch_scene(op.index_, op.prepared_.get());
    op.prepared_.reset();
    op.progress_ = 1.0f;
    op.done_ = true;
}

// ---------------------------------------------------------------- calls

void Engine::call_later(Component& c, std::string_view method, double delay, double period, bool repeating) {
    // The method is looked up now, so a wrong name or one that takes an argument is reported at
    // the request and nothing is scheduled.
    const MethodInfo* m = c.type_ ? c.type_->find_method(method) : nullptr;
    if (!m) {
        spdlog::error("{}: no method \"{}\" to call later", c.describe(), method);
        return;
    }
    if (m->arg != ArgKind::None) {
        spdlog::error("{}: method \"{}\" takes an argument and cannot be called later", c.describe(), method);
        return;
    }
    // The component's calls are dropped before it is freed (destroy_component_now), so a plain
    // pointer is safe here, and two pointers keep the closure small enough to need no allocation.
    Component* comp = &c;
    scheduler_.schedule(&c, m, [comp, m] {
        // A destroyed object takes part in nothing, even before its calls are dropped.
        if (comp->destroyed_ || comp->object_->destroyed_) return;
        comp->object_->engine().hook(*comp, m->name.c_str(), [&] { m->invoke(*comp, {}); });
    }, time_.time, delay, period, repeating);
}

// ---------------------------------------------------------------- physics callbacks

namespace {
// Whether the object is active is checked once, at the start. Disabled components are called too,
// as only destroyed ones are passed over. The index loop allows a callback to add components,
// which then hear the same contact.
template <class Fn>
void for_each_live_component(Object& self, Fn&& fn) {
    if (!self.active_in_hierarchy()) return;
    const auto& list = self.components();
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i].get();
        if (!c->is_destroyed()) fn(*c);
    }
}
}  // namespace

void Engine::send_trigger_enter(Object& self, const Contact& ct) {
    for_each_live_component(self, [&](Component& c) { hook(c, "on_trigger_enter", [&] { c.on_trigger_enter(ct); }); });
}
void Engine::send_trigger_stay(Object& self, const Contact& ct) {
    for_each_live_component(self, [&](Component& c) { hook(c, "on_trigger_stay", [&] { c.on_trigger_stay(ct); }); });
}
void Engine::send_trigger_exit(Object& self, const Contact& ct) {
    for_each_live_component(self, [&](Component& c) { hook(c, "on_trigger_exit", [&] { c.on_trigger_exit(ct); }); });
}
void Engine::send_collision_enter(Object& self, const Contact& ct) {
    for_each_live_component(self,
                            [&](Component& c) { hook(c, "on_collision_enter", [&] { c.on_collision_enter(ct); }); });
}

// ---------------------------------------------------------------- the frame

void Engine::remove_subsystem(Subsystem& s) {
    subsystems_.erase(std::remove(subsystems_.begin(), subsystems_.end(), &s), subsystems_.end());
}

void Engine::start_pass() {
    if (start_unsorted_) {
        start_unsorted_ = false;
        std::stable_sort(pending_start_.begin(), pending_start_.end(),
                         [](const Component* a, const Component* b) { return a->create_seq_ < b->create_seq_; });
    }
    // Components created (or activated) by start hooks are appended and started in the same pass.
    // Disabled components and those of inactive objects leave the list: enabling or activating
    // them queues them again, so thirty built levels cost nothing here while one plays.
    for (size_t i = 0; i < pending_start_.size(); ++i) {
        Component* c = pending_start_[i];
        // Cleared even for those skipped below, or `queue_start` would refuse them when they are
        // enabled or activated later.
        c->start_queued_ = false;
        if (c->started_ || c->destroyed_) continue;
        if (!c->enabled_ || !c->object_->active_in_hierarchy()) continue;
        c->started_ = true;
        hook(*c, "on_start", [&] { c->on_start(); });
        // Puts the component into the pass lists after its `on_start`. Started before physics, it
        // takes part in this frame's physics and update passes; started after physics, it begins
        // with the update.
        sync_passes(*c);
    }
    pending_start_.clear();
    start_unsorted_ = false;
}

void Engine::physics_pass(double frame_time) {
    const double step = Time::k_physics_step;
    // Frame time is saved up and spent in fixed steps. If the step were 0.02 s, a 0.05 s frame
    // would run two steps and keep 0.01 s, giving a `physics_alpha` of 0.5, the fraction of the
    // next step already gathered.
    accumulator_ += frame_time;
    int steps = 0;
    const float saved_dt = time_.delta_time;
    // The small slack keeps 1/60 s frames from losing a step to rounding.
    while (accumulator_ + 1e-9 >= step && steps < Time::k_max_steps_per_frame) {
        time_.in_physics_step = true;
        // Hooks read the fixed step as `delta_time` during a step, and the frame's own value is
        // put back after each one.
        time_.delta_time = static_cast<float>(step);
        run_pass(physics_list_, "on_physics_step", [](Component& c) { c.on_physics_step(); });
        for (Subsystem* s : subsystems_) s->physics_step(*this, step);
        time_.in_physics_step = false;
        time_.delta_time = saved_dt;
        accumulator_ -= step;
        ++steps;
    }
    if (accumulator_ >= step) accumulator_ = std::fmod(accumulator_, step);  // too far behind: drop time
    // The slack above can let a step run slightly early, leaving a tiny negative remainder that
    // would make `physics_alpha` negative.
    if (accumulator_ < 0.0) accumulator_ = 0.0;
    time_.physics_alpha = static_cast<float>(accumulator_ / step);
}

void Engine::run_frame(double unscaled_dt) {
    // 1. Work posted by worker threads.
    main_queue_.drain();
    // 2. Input.
    for (Subsystem* s : subsystems_) s->input(*this);
    // 3. Time.
    const double raw = std::clamp(unscaled_dt, 0.0, Time::k_max_frame_time);
    ++time_.frame_count;
    time_.unscaled_delta_time = static_cast<float>(raw);
    const double scaled = raw * time_.time_scale;
    time_.delta_time = static_cast<float>(scaled);
    // Moves a fifth of the way to the new value each frame: from 0.010, a frame of 0.020 gives
    // 0.012. The first frame has no past and is taken as it is.
    time_.smooth_delta_time = time_.frame_count == 1
                                  ? time_.delta_time
                                  : time_.smooth_delta_time + (time_.delta_time - time_.smooth_delta_time) * 0.2f;
    time_.time += scaled;
    time_.unscaled_time += raw;
    time_.realtime_since_startup += raw;
    const uint64_t frame = time_.frame_count;
    // 4. First starts.
    start_pass();
    // 5. Physics.
    physics_pass(scaled);
    // 6. Starts for objects created in physics callbacks.
    start_pass();
    // 7. Per-frame hooks.
    run_pass(update_list_, "on_update", [](Component& c) { c.on_update(); });
    // 8. Delayed calls; 9. routines.
    scheduler_.tick(time_.time, nullptr);
    routines_.tick(time_.time, frame);
    // 10. Late hooks.
    run_pass(late_list_, "on_late_update", [](Component& c) { c.on_late_update(); });
    // 11. Deferred destruction, then a pending scene change.
    destroy_pass();
    // Runs when no pass is walking its list, since a scene change frees objects and components
    // straight away.
    apply_pending_load();
    for (Subsystem* s : subsystems_) s->frame_end(*this);
    // 12. Render, UI, audio.
    if (!config_.headless)
        for (Subsystem* s : subsystems_) s->render(*this);
}

}  // namespace engine
