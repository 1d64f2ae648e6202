// Physics in the scene: builds World bodies from Rigidbody and collider components, keeps bodies and
// objects in step, and turns World's contact events into the engine's trigger and collision callbacks.
#include "engine/physics/physics_system.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/json_preview.h"
#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_support.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/physics/world.h"

namespace engine::physics {

namespace {

using support::finite;
using support::label;

// Content checks of one collider, by field; empty when it is usable.
std::string check_collider(const Collider& c, bool on_rigidbody) {
    if (!finite(c.center)) return "center: not a finite point";
    if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        if (!finite(box->size) || box->size.x <= 0.0f || box->size.y <= 0.0f || box->size.z <= 0.0f)
            return "size: every extent must be finite and above 0";
    } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        if (!finite(sphere->radius) || sphere->radius <= 0.0f) return "radius: must be finite and above 0";
    } else if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
        if (!finite(capsule->radius) || capsule->radius <= 0.0f) return "radius: must be finite and above 0";
        if (!finite(capsule->height) || capsule->height < 0.0f) return "height: must be finite and 0 or more";
    } else if (const auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
        for (size_t i = 0; i < mesh->points.size(); ++i)
            if (!finite(mesh->points[i])) return "points[" + std::to_string(i) + "]: not a finite point";
        if (mesh->convex) {
            if (mesh->points.size() < 3) return "points: a convex mesh needs at least 3 points";
        } else {
            // A concave trigger misses bodies that are fully inside it; concave meshes cannot move.
            if (c.is_trigger)
                return "is_trigger: a concave mesh cannot be a trigger; set \"convex\": true or use a box";
            if (on_rigidbody)
                return "convex: a concave mesh serves only static colliders; set \"convex\": true "
                       "for a mesh under a Rigidbody";
            if (mesh->indices.empty() || mesh->indices.size() % 3 != 0)
                return "indices: need a non-empty multiple of 3";
            for (size_t i = 0; i < mesh->indices.size(); ++i)
                if (mesh->indices[i] < 0 || static_cast<size_t>(mesh->indices[i]) >= mesh->points.size())
                    return "indices[" + std::to_string(i) + "]: vertex " + std::to_string(mesh->indices[i]) +
                           " out of range (" + std::to_string(mesh->points.size()) + " points)";
        }
    }
    const Vec3 s = c.object().lossy_scale();
    if (!finite(s) || std::abs(s.x) < 1e-6f || std::abs(s.y) < 1e-6f || std::abs(s.z) < 1e-6f)
        return "object scale: a collider needs a finite scale other than 0 on every axis";
    return {};
}

bool is_concave(const Collider& c) {
    const auto* mesh = dynamic_cast<const MeshCollider*>(&c);
    return mesh && !mesh->convex;
}

// Distance from a world point to a collider's surface (0 inside), for telling which collider of a
// compound was hit. Hulls and meshes use their bounding box.
float distance_to(const Collider& c, const Vec3& world_point) {
    const Object& o = c.object();
    const ShapeDesc s = c.shape();
    const Vec3 local = glm::inverse(o.rotation()) * (world_point - o.position()) - s.center;
    switch (s.type) {
        case ShapeType::box:
            return glm::length(glm::max(glm::abs(local) - s.half_extents, Vec3(0.0f)));
        case ShapeType::sphere:
            return std::max(0.0f, glm::length(local) - s.radius);
        case ShapeType::capsule: {
            const float half = std::max(0.0f, s.height * 0.5f - s.radius);
            const Vec3 axis(0.0f, std::clamp(local.y, -half, half), 0.0f);
            return std::max(0.0f, glm::length(local - axis) - s.radius);
        }
        default: {
            if (s.points.empty()) return std::numeric_limits<float>::max();
            Vec3 lo = s.points[0], hi = s.points[0];
            for (const Vec3& p : s.points) {
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
            const Vec3 mid = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
            return glm::length(glm::max(glm::abs(local - mid + s.center) - half, Vec3(0.0f)));
        }
    }
}

// The Rigidbody values last given to World, to notice fields changed directly (content, scenarios).
struct BodyFields {
    bool kinematic = false;
    bool gravity = true;
    float mass = 1.0f;
    float drag = 0.0f;
    float angular_drag = 0.05f;

    static BodyFields of(const Rigidbody& rb) {
        return {rb.is_kinematic, rb.use_gravity, rb.mass, rb.drag, rb.angular_drag};
    }
};

struct Part {
    BodyId id;
    bool trigger = false;
    bool follower = false;  // a kinematic trigger riding on the main body
    bool mesh = false;      // static triangle mesh: teleported, never made kinematic
    bool moved = false;     // a static solid made kinematic once its object moved
    bool phantom = false;   // stands in for a Rigidbody without colliders: moves, meets nothing
    std::vector<Collider*> colliders;
};

// The bodies of one owner object: a Rigidbody's, an attached chassis', or static colliders'.
struct Entry {
    Object* object = nullptr;
    uint64_t object_id = 0;
    Rigidbody* rb = nullptr;
    bool external = false;
    std::vector<Part> parts;  // parts[0] is the main body
    uint64_t stamp = 0;       // the object's pose stamp as of our last sync or write-back
    int layer = 0;
    BodyFields fields;
    size_t index = 0;  // in State::entries
    bool followed = false;  // in State::followed: looked at every step

    bool dynamic(const World& world) const {
        if (external) return !world.is_kinematic(parts[0].id);
        return rb && !fields.kinematic;
    }
};

struct SlotRef {
    Entry* entry = nullptr;
    uint32_t part = 0;
    uint32_t generation = 0;
};

int clamp_layer(int layer) { return std::clamp(layer, 0, kLayerCount - 1); }

}  // namespace

struct PhysicsSystem::State {
    Engine& engine;
    World& world;
    std::vector<std::unique_ptr<Entry>> entries;
    std::unordered_map<uint64_t, Entry*> by_object;
    std::vector<SlotRef> by_slot;
    std::vector<std::shared_ptr<ComponentLife>> pending;
    std::set<uint64_t> dirty;  // owner objects to rebuild, in creation order
    // Entry owners put themselves here when their pose or layer changes; pre_step looks at those
    // and at `followed` (Rigidbody and attached bodies, whose fields and bodies may change any time).
    std::shared_ptr<MoveList> moved = std::make_shared<MoveList>();
    std::vector<Entry*> followed;
    std::vector<Entry*> work;
    std::vector<ContactEvent> events;
    bool syncing = false;

    State(Engine& e, World& w) : engine(e), world(w) {}

    const SlotRef* lookup(BodyId id) const {
        if (id.slot >= by_slot.size()) return nullptr;
        const SlotRef& r = by_slot[id.slot];
        return (r.entry && r.generation == id.generation && id.valid()) ? &r : nullptr;
    }

    Entry* entry_of(const Object& o) const {
        auto it = by_object.find(o.id());
        return it == by_object.end() ? nullptr : it->second;
    }

    bool is_external(const Object& o) const {
        const Entry* e = entry_of(o);
        return e && e->external;
    }

    void link(Entry& e, uint32_t part) {
        const BodyId id = e.parts[part].id;
        if (by_slot.size() <= id.slot) by_slot.resize(id.slot + 1);
        by_slot[id.slot] = SlotRef{&e, part, id.generation};
        for (Collider* c : e.parts[part].colliders) c->body_ = id;
    }

    void unlink(const Part& p) {
        if (p.id.slot < by_slot.size() && by_slot[p.id.slot].generation == p.id.generation) by_slot[p.id.slot] = {};
        for (Collider* c : p.colliders)
            if (c->body_ == p.id) c->body_ = {};
    }

    Entry& add_entry(Object& o) {
        auto e = std::make_unique<Entry>();
        e->object = &o;
        e->object_id = o.id();
        e->stamp = o.pose_stamp();
        e->layer = clamp_layer(o.layer());
        e->index = entries.size();
        Entry& ref = *e;
        entries.push_back(std::move(e));
        by_object[o.id()] = &ref;
        o.set_move_list(moved);
        return ref;
    }

    // The entry is looked at every step from now on. `followed` stays in the order of `entries`:
    // a new entry is the last one.
    void follow(Entry& e) {
        if (e.followed) return;
        e.followed = true;
        followed.push_back(&e);
        std::inplace_merge(followed.begin(), followed.end() - 1, followed.end(), by_index);
    }
    static bool by_index(const Entry* a, const Entry* b) { return a->index < b->index; }

    void remove_entry(Entry& e) {
        // The object may be gone already (it left the list itself then).
        if (Object* o = engine.find_by_id(e.object_id); o == e.object) o->set_move_list(nullptr);
        if (e.followed) std::erase(followed, &e);
        by_object.erase(e.object_id);
        const size_t i = e.index;
        if (i + 1 != entries.size()) {
            std::swap(entries[i], entries.back());
            Entry& moved_in = *entries[i];
            moved_in.index = i;
            if (moved_in.followed) {
                // It was last in `followed` too; it takes its new place there.
                followed.pop_back();
                followed.insert(std::lower_bound(followed.begin(), followed.end(), &moved_in, by_index), &moved_in);
            }
        }
        entries.pop_back();
    }

    // Destroys the entry's own bodies (their pairs end without exit events). Colliders it took from
    // descendants are looked at again: without the Rigidbody they become static bodies of their own.
    void teardown(Entry& e, bool keep_motion) {
        if (e.rb && !e.external && keep_motion && e.dynamic(world)) {
            e.rb->keep_motion_ = true;
            e.rb->kept_velocity_ = world.linear_velocity(e.parts[0].id);
            e.rb->kept_angular_velocity_ = world.angular_velocity(e.parts[0].id);
        }
        for (size_t i = 0; i < e.parts.size(); ++i) {
            const Part& p = e.parts[i];
            for (Collider* c : p.colliders)
                if (c->object().id() != e.object_id) dirty.insert(c->object().id());
            unlink(p);
            if (!(e.external && i == 0)) world.destroy_body(p.id);
        }
        if (e.rb && (e.parts.empty() || e.rb->body_ == e.parts[0].id)) e.rb->body_ = {};
        remove_entry(e);
    }

    // Drops an attached body's followers, keeping the attached body itself.
    void drop_followers(Entry& e) {
        for (size_t i = 1; i < e.parts.size(); ++i) {
            unlink(e.parts[i]);
            world.destroy_body(e.parts[i].id);
        }
        e.parts.resize(1);
    }

    Rigidbody* live_rigidbody(const Object& o) const { return o.get_component<Rigidbody>(); }

    // The object whose body a component's collider belongs to.
    Object* owner_of(Component& c) const {
        if (dynamic_cast<Rigidbody*>(&c)) return &c.object();
        for (Object* o = &c.object(); o; o = o->parent())
            if (live_rigidbody(*o) || is_external(*o)) return o;
        return &c.object();
    }

    void gather(const Object& o, bool descend, std::vector<Collider*>& out, bool top) const {
        if (!o.active_in_hierarchy()) return;
        if (!top && (live_rigidbody(o) || is_external(o))) return;
        for (Collider* c : o.get_components<Collider>())
            if (c->enabled()) out.push_back(c);
        if (!descend) return;
        for (const Object* child : o.children()) gather(*child, true, out, false);
    }

    ShapeDesc shape_of(const Object& owner, const std::vector<Collider*>& colliders) const {
        const Quat inv = glm::inverse(owner.rotation());
        const Vec3 origin = owner.position();
        if (colliders.size() == 1 && &colliders[0]->object() == &owner) return colliders[0]->shape();
        std::vector<ChildShape> children;
        children.reserve(colliders.size());
        for (const Collider* c : colliders) {
            ShapeDesc s = c->shape();
            ChildShape child;
            if (&c->object() != &owner) {
                child.rotation = glm::normalize(inv * c->object().rotation());
                child.position = inv * (c->object().position() - origin);
            }
            child.position += child.rotation * s.center;
            s.center = Vec3(0.0f);
            child.shape = std::move(s);
            children.push_back(std::move(child));
        }
        return ShapeDesc::compound(std::move(children));
    }

    BodyId create(Object& owner, BodyDesc desc, const std::string& who) {
        std::string error;
        desc.user_id = owner.id();
        desc.layer = clamp_layer(owner.layer());
        desc.position = owner.position();
        desc.rotation = owner.rotation();
        const BodyId id = world.create_body(desc, &error);
        if (!id.valid()) spdlog::error("content: {}: body not created: {}", who, error);
        return id;
    }

    // A Rigidbody's values made safe for World, with the bad ones logged by field.
    static BodyDesc rigidbody_desc(const Rigidbody& rb) {
        BodyDesc d;
        auto checked = [&](float v, float fallback, const char* field, bool above_zero) {
            if (finite(v) && (above_zero ? v > 0.0f : v >= 0.0f)) return v;
            spdlog::error("content: {}: {}: {} is not usable (must be finite and {}); using {}",
                          label(rb, "Rigidbody"), field, v, above_zero ? "above 0" : "0 or more", fallback);
            return fallback;
        };
        d.mass = checked(rb.mass, 1.0f, "mass", true);
        d.drag = checked(rb.drag, 0.0f, "drag", false);
        d.angular_drag = checked(rb.angular_drag, 0.05f, "angular_drag", false);
        d.friction = checked(rb.friction, 0.5f, "friction", false);
        d.restitution = checked(rb.restitution, 0.0f, "restitution", false);
        d.kinematic = rb.is_kinematic;
        d.use_gravity = rb.use_gravity;
        d.sleep_after = rb.sleep_after;
        return d;
    }

    void add_part(Entry& e, Part part) {
        if (!part.id.valid()) return;
        e.parts.push_back(std::move(part));
        link(e, static_cast<uint32_t>(e.parts.size() - 1));
    }

    // (Re)builds the bodies whose owner is `o`.
    void rebuild(Object& o) {
        Entry* old = entry_of(o);
        if (!o.active_in_hierarchy()) {
            if (old && !old->external) teardown(*old, false);
            return;
        }
        Rigidbody* rb = live_rigidbody(o);
        const bool external = old && old->external;
        if (!rb && !external) {
            for (Object* p = o.parent(); p; p = p->parent()) {
                if (live_rigidbody(*p) || is_external(*p)) {
                    // These colliders belong to the body above.
                    if (old) teardown(*old, false);
                    dirty.insert(p->id());
                    return;
                }
            }
        }
        std::vector<Collider*> colliders;
        gather(o, rb || external, colliders, true);
        for (const Collider* c : colliders) {
            if (&c->object() == &o) continue;
            if (Entry* theirs = entry_of(c->object()); theirs && !theirs->external) teardown(*theirs, false);
            dirty.erase(c->object().id());
        }
        std::vector<Collider*> solids, triggers, meshes;
        for (Collider* c : colliders) {
            const std::string error = check_collider(*c, rb || external);
            if (!error.empty()) {
                spdlog::error("content: {}: {}", label(*c, "Collider"), error);
                continue;
            }
            (c->is_trigger ? triggers : is_concave(*c) ? meshes : solids).push_back(c);
        }

        if (external) {
            Entry& e = *old;
            drop_followers(e);
            e.rb = rb;
            if (rb) {
                rb->body_ = e.parts[0].id;
                e.fields = BodyFields::of(*rb);
            }
            if (!triggers.empty()) add_follower(e, o, triggers);
            return;
        }

        if (old) teardown(*old, rb && old->rb == rb);
        if (colliders.empty() && !rb) return;

        Entry& e = add_entry(o);
        e.rb = rb;
        if (rb) {
            follow(e);
            e.fields = BodyFields::of(*rb);
            BodyDesc d = rigidbody_desc(*rb);
            const std::string who = label(*rb, "Rigidbody");
            Part main;
            if (!solids.empty()) {
                d.shape = shape_of(o, solids);
                main.colliders = solids;
            } else if (!triggers.empty()) {
                d.shape = shape_of(o, triggers);
                d.trigger = true;
                main.trigger = true;
                main.colliders = triggers;
                triggers.clear();
            } else {
                d.shape = ShapeDesc::sphere(0.05f);
                d.trigger = true;
                main.phantom = true;
            }
            main.id = create(o, d, who);
            add_part(e, std::move(main));
            if (e.parts.empty()) {
                remove_entry(e);
                return;
            }
            rb->body_ = e.parts[0].id;
            if (rb->keep_motion_) {
                rb->keep_motion_ = false;
                world.set_linear_velocity(rb->body_, rb->kept_velocity_);
                world.set_angular_velocity(rb->body_, rb->kept_angular_velocity_);
            }
            if (!triggers.empty()) add_follower(e, o, triggers);
            return;
        }

        const std::string who = o.path();
        auto add_static = [&](const std::vector<Collider*>& list, bool trigger, bool mesh) {
            BodyDesc d;
            d.mass = 0.0f;
            d.trigger = trigger;
            d.shape = shape_of(o, list);
            Part p;
            p.trigger = trigger;
            p.mesh = mesh;
            p.colliders = list;
            p.id = create(o, d, label(*list[0], "Collider"));
            add_part(e, std::move(p));
        };
        if (!solids.empty()) add_static(solids, false, false);
        if (!triggers.empty()) add_static(triggers, true, false);
        for (Collider* m : meshes) add_static({m}, false, true);
        if (e.parts.empty()) remove_entry(e);
    }

    void add_follower(Entry& e, Object& o, const std::vector<Collider*>& triggers) {
        BodyDesc d;
        d.kinematic = true;
        d.trigger = true;
        d.use_gravity = false;
        d.mass = 0.0f;
        d.shape = shape_of(o, triggers);
        Part p;
        p.trigger = true;
        p.follower = true;
        p.colliders = triggers;
        p.id = create(o, d, label(*triggers[0], "Collider"));
        if (p.id.valid()) {
            const Pose pose = world.pose(e.parts[0].id);
            world.set_pose(p.id, pose.position, pose.rotation);
        }
        add_part(e, std::move(p));
    }

    void sync_bodies() {
        if ((pending.empty() && dirty.empty()) || syncing) return;
        syncing = true;
        std::vector<std::shared_ptr<ComponentLife>> list;
        list.swap(pending);
        for (const auto& life : list) {
            Component* c = life->component;
            if (!c || c->is_destroyed() || !c->object().active_in_hierarchy()) continue;
            if (Object* owner = owner_of(*c)) dirty.insert(owner->id());
        }
        // Rebuilding can hand colliders to other owners; the guard only stops a runaway.
        for (int guard = 0; !dirty.empty() && guard < 1000000; ++guard) {
            const uint64_t id = *dirty.begin();
            dirty.erase(dirty.begin());
            Object* o = engine.find_by_id(id);
            if (!o || o->is_destroyed()) {
                if (Entry* e = by_object.count(id) ? by_object[id] : nullptr; e && !e->external) teardown(*e, false);
                continue;
            }
            rebuild(*o);
        }
        syncing = false;
    }

    // Brings a Rigidbody's directly changed fields to its body.
    void sync_fields(Entry& e) {
        const Rigidbody& rb = *e.rb;
        const BodyId id = e.parts[0].id;
        const BodyFields now = BodyFields::of(rb);
        if (now.kinematic != e.fields.kinematic) {
            world.set_kinematic(id, now.kinematic);
            if (now.kinematic) e.stamp = 0;  // follow the object from this step on
        }
        if (now.gravity != e.fields.gravity) world.set_use_gravity(id, now.gravity);
        if (now.mass != e.fields.mass) {
            if (finite(now.mass) && now.mass > 0.0f) world.set_mass(id, now.mass);
            else spdlog::error("{}: mass {} ignored, it must be above 0", label(rb, "Rigidbody"), now.mass);
        }
        if (now.drag != e.fields.drag) world.set_drag(id, now.drag);
        if (now.angular_drag != e.fields.angular_drag) world.set_angular_drag(id, now.angular_drag);
        e.fields = now;
    }

    // Before a step: objects moved by code or animation move their bodies. Only entries whose
    // object moved or changed layer, and those with a Rigidbody or an attached body, can have
    // anything to do; they are taken in the order of `entries`, as a walk over all of them would.
    void pre_step() {
        work.clear();
        for (Object* o : moved->objects) {
            o->clear_moved();
            if (Entry* e = entry_of(*o)) work.push_back(e);
        }
        moved->objects.clear();
        std::sort(work.begin(), work.end(), by_index);
        const auto middle = static_cast<std::ptrdiff_t>(work.size());
        work.insert(work.end(), followed.begin(), followed.end());
        std::inplace_merge(work.begin(), work.begin() + middle, work.end(), by_index);
        work.erase(std::unique(work.begin(), work.end()), work.end());
        for (size_t w = 0; w < work.size(); ++w) {
            Entry& e = *work[w];
            if (e.external && !world.is_valid(e.parts[0].id)) {
                // Destroyed by its owner without a detach: forget it. The last entry takes its
                // place in `entries`, and so its turn comes next.
                Entry* last = entries.back().get();
                drop_followers(e);
                unlink(e.parts[0]);
                if (e.rb) e.rb->body_ = {};
                remove_entry(e);
                if (last != &e && work.back() == last && work.size() > w + 1) {
                    work.pop_back();
                    work.insert(work.begin() + static_cast<std::ptrdiff_t>(w) + 1, last);
                }
                continue;
            }
            Object& o = *e.object;
            if (e.rb && (e.rb->is_kinematic != e.fields.kinematic || e.rb->use_gravity != e.fields.gravity ||
                         e.rb->mass != e.fields.mass || e.rb->drag != e.fields.drag ||
                         e.rb->angular_drag != e.fields.angular_drag))
                sync_fields(e);
            if (const int layer = clamp_layer(o.layer()); layer != e.layer) {
                e.layer = layer;
                for (const Part& p : e.parts) world.set_layer(p.id, layer);
            }
            const uint64_t stamp = o.pose_stamp();
            if (stamp == e.stamp) continue;
            e.stamp = stamp;
            const Vec3 pos = o.position();
            const Quat rot = o.rotation();
            if (e.rb || e.external) {
                const BodyId main = e.parts[0].id;
                if (world.is_kinematic(main)) world.move_kinematic(main, pos, rot);
                else world.set_pose(main, pos, rot);  // code placed a moving body: teleport
                for (size_t k = 1; k < e.parts.size(); ++k) world.move_kinematic(e.parts[k].id, pos, rot);
                continue;
            }
            for (Part& p : e.parts) {
                if (p.trigger || p.mesh) {
                    // Turning a static trigger kinematic would end and re-find its pairs: an extra enter.
                    world.set_pose(p.id, pos, rot);
                    continue;
                }
                if (!p.moved) {
                    world.set_kinematic(p.id, true);
                    p.moved = true;
                }
                world.move_kinematic(p.id, pos, rot);
            }
        }
    }

    // After a step: moving bodies put their objects where they are (all of them are followed).
    void write_back() {
        for (Entry* ptr : followed) {
            Entry& e = *ptr;
            if (!(e.rb || e.external)) continue;
            const BodyId main = e.parts[0].id;
            if (!e.dynamic(world) || world.is_sleeping(main)) continue;
            const Pose pose = world.pose(main);
            e.object->set_pose(pose.position, pose.rotation);
            e.stamp = e.object->pose_stamp();
            for (size_t k = 1; k < e.parts.size(); ++k) world.move_kinematic(e.parts[k].id, pose.position, pose.rotation);
        }
    }

    static bool alive(const Object* o) { return o && !o->is_destroyed() && o->active_in_hierarchy(); }

    // The collider of a part nearest a point, and the object that stands for it in a callback.
    static Collider* pick(const Part& p, const Vec3* point) {
        if (p.colliders.empty()) return nullptr;
        if (p.colliders.size() == 1 || !point) return p.colliders[0];
        Collider* best = p.colliders[0];
        float best_d = std::numeric_limits<float>::max();
        for (Collider* c : p.colliders) {
            const float d = distance_to(*c, *point);
            if (d < best_d) {
                best_d = d;
                best = c;
            }
        }
        return best;
    }

    // What a receiver's components are told: a trigger overlap per (receiver, other object), however
    // many collider pairs make it up (a car's chassis and its sensor both inside one zone). Enter
    // comes with the first pair, exit with the last, stay once a step.
    struct OverlapKey {
        uint64_t self = 0, other = 0;
        auto operator<=>(const OverlapKey&) const = default;
    };
    struct BodyPair {
        BodyId a, b;
        bool seen = false;  // reported by this step
    };
    struct Overlap {
        std::vector<BodyPair> pairs;
        bool before = false;  // overlapping as this step began
        bool told = false;    // its callback of this step went out
    };
    std::map<OverlapKey, Overlap> overlaps;

    struct Delivery {
        size_t event;
        Object* self;
        Object* other;
        Contact contact;
    };
    std::vector<Delivery> deliveries;

    void dispatch() {
        // An overlap whose receiver or other side has been deactivated or destroyed since the last
        // step ends silently, as deactivation ends trigger pairs; so do pairs whose bodies went.
        for (auto it = overlaps.begin(); it != overlaps.end();) {
            Overlap& o = it->second;
            std::erase_if(o.pairs, [&](const BodyPair& p) { return !lookup(p.a) || !lookup(p.b); });
            if (o.pairs.empty() || !alive(engine.find_by_id(it->first.self)) ||
                !alive(engine.find_by_id(it->first.other))) {
                it = overlaps.erase(it);
                continue;
            }
            for (BodyPair& p : o.pairs) p.seen = false;
            o.before = true;
            o.told = false;
            ++it;
        }
        deliveries.clear();
        for (size_t i = 0; i < events.size(); ++i) {
            const ContactEvent& ev = events[i];
            const SlotRef* ra = lookup(ev.a);
            const SlotRef* rb = lookup(ev.b);
            // Own parts (a car's sensor on its chassis) never meet each other.
            if (!ra || !rb || ra->entry == rb->entry) continue;
            const Part& pa = ra->entry->parts[ra->part];
            const Part& pb = rb->entry->parts[rb->part];
            if (pa.phantom || pb.phantom) continue;
            // As in the engines content is written for: a pair of plain static colliders (a trigger
            // lying on the road, a wall an animation moves) tells nobody; one side needs a body.
            if (!ra->entry->rb && !ra->entry->external && !rb->entry->rb && !rb->entry->external) continue;
            Object* owner_a = ra->entry->object;
            Object* owner_b = rb->entry->object;
            const bool collision = ev.type == ContactType::collision_enter;
            const Vec3* point = collision ? &ev.point : nullptr;
            Collider* ca = pick(pa, point);
            Collider* cb = pick(pb, point);
            Object* side_a = ca ? &ca->object() : owner_a;
            Object* side_b = cb ? &cb->object() : owner_b;
            Contact to_a, to_b;
            to_a.other = side_b;
            to_a.other_collider = cb;
            to_b.other = side_a;
            to_b.other_collider = ca;
            if (collision) {
                to_a.point = to_b.point = ev.point;
                to_a.normal = ev.normal;
                to_b.normal = -ev.normal;
                to_a.impulse = ev.impulse;
                to_b.impulse = -ev.impulse;
                to_a.relative_velocity = -ev.relative_velocity;
                to_b.relative_velocity = ev.relative_velocity;
            }
            auto deliver = [&](Object* self, Object* other, const Contact& c) {
                deliveries.push_back(Delivery{i, self, other, c});
                if (collision) return;
                Overlap& o = overlaps[OverlapKey{self->id(), other->id()}];
                const auto at = std::find_if(o.pairs.begin(), o.pairs.end(),
                                             [&](const BodyPair& p) { return p.a == ev.a && p.b == ev.b; });
                if (ev.type == ContactType::trigger_exit) {
                    if (at != o.pairs.end()) o.pairs.erase(at);
                } else if (at == o.pairs.end()) {
                    o.pairs.push_back(BodyPair{ev.a, ev.b, true});
                } else {
                    at->seen = true;
                }
            };
            deliver(owner_a, side_b, to_a);
            if (side_a != owner_a) deliver(side_a, side_b, to_a);
            deliver(owner_b, side_a, to_b);
            if (side_b != owner_b) deliver(side_b, side_a, to_b);
        }
        // Every pair the world holds is reported each step (enter or stay): one that was not has
        // ended without an exit (a body taken out of the world and put back).
        for (auto& [key, o] : overlaps) std::erase_if(o.pairs, [](const BodyPair& p) { return !p.seen; });
        // Now that each overlap's state after the step is known, tell the receivers in event order.
        for (const Delivery& d : deliveries) {
            const ContactEvent& ev = events[d.event];
            // Each receiver hears of it only while both sides still take part.
            if (!alive(d.self) || !alive(d.other) || !lookup(ev.a) || !lookup(ev.b)) continue;
            if (ev.type == ContactType::collision_enter) {
                engine.send_collision_enter(*d.self, d.contact);
                continue;
            }
            auto it = overlaps.find(OverlapKey{d.self->id(), d.other->id()});
            if (it == overlaps.end() || it->second.told) continue;
            Overlap& o = it->second;
            const bool after = !o.pairs.empty();
            if (!o.before && after) {
                // Usually with an enter; a stay when a pair the world kept while a side was inactive
                // comes back to life.
                o.told = true;
                engine.send_trigger_enter(*d.self, d.contact);
            } else if (o.before && after) {
                o.told = true;
                engine.send_trigger_stay(*d.self, d.contact);
            } else if (o.before && !after) {
                if (ev.type != ContactType::trigger_exit) continue;
                o.told = true;
                engine.send_trigger_exit(*d.self, d.contact);
            }
        }
        std::erase_if(overlaps, [](const auto& kv) { return kv.second.pairs.empty(); });
    }
};

// ---------------------------------------------------------------- PhysicsSystem

PhysicsSystem::PhysicsSystem(Engine& engine)
    : engine_(engine), world_(std::make_unique<World>()), state_(std::make_unique<State>(engine, *world_)) {}

// Touches neither the engine nor components: the app may have let them go first.
PhysicsSystem::~PhysicsSystem() = default;

World& PhysicsSystem::world() { return *world_; }

void PhysicsSystem::configure(const nlohmann::json& config, std::string_view source) {
    if (!config.is_object()) {
        spdlog::error("content: {}: expected an object with \"layers\" and \"ignore\"", source);
        return;
    }
    if (auto it = config.find("layers"); it != config.end()) {
        if (!it->is_object()) {
            spdlog::error("content: {}: layers: expected an object of layer number to name", source);
        } else {
            for (const auto& [key, value] : it->items()) {
                int layer = -1;
                try {
                    size_t used = 0;
                    layer = std::stoi(key, &used);
                    if (used != key.size()) layer = -1;
                } catch (const std::exception&) {
                    layer = -1;
                }
                if (layer < 0 || layer >= kLayerCount) {
                    spdlog::error("content: {}: layers.\"{}\": the key must be a layer number 0..31", source, key);
                    continue;
                }
                if (!value.is_string() || value.get<std::string>().empty()) {
                    spdlog::error("content: {}: layers.\"{}\": expected a name, found {}", source, key, engine::json_preview(value));
                    continue;
                }
                engine_.set_layer_name(layer, value.get<std::string>());
            }
        }
    }
    if (auto it = config.find("ignore"); it != config.end()) {
        if (!it->is_array()) {
            spdlog::error("content: {}: ignore: expected a list of layer pairs", source);
            return;
        }
        for (size_t i = 0; i < it->size(); ++i) {
            const auto& pair = (*it)[i];
            const std::string where = "ignore[" + std::to_string(i) + "]";
            if (!pair.is_array() || pair.size() != 2) {
                spdlog::error("content: {}: {}: expected two layers, found {}", source, where, engine::json_preview(pair));
                continue;
            }
            int layers[2] = {-1, -1};
            for (size_t k = 0; k < 2; ++k) {
                if (pair[k].is_string()) layers[k] = engine_.layer_index(pair[k].get<std::string>());
                else if (pair[k].is_number_integer()) layers[k] = pair[k].get<int>();
                if (layers[k] < 0 || layers[k] >= kLayerCount) {
                    spdlog::error("content: {}: {}[{}]: unknown layer {}", source, where, k, engine::json_preview(pair[k]));
                    layers[k] = -1;
                }
            }
            if (layers[0] >= 0 && layers[1] >= 0) set_layers_collide(layers[0], layers[1], false);
        }
    }
}

std::optional<SceneRayHit> PhysicsSystem::raycast(const Vec3& origin, const Vec3& direction, float max_distance,
                                                  uint32_t layer_mask) const {
    state_->sync_bodies();
    const std::optional<RayHit> hit = world_->raycast(origin, direction, max_distance, layer_mask);
    if (!hit) return std::nullopt;
    SceneRayHit out;
    out.point = hit->point;
    out.normal = hit->normal;
    out.distance = hit->distance;
    if (const SlotRef* r = state_->lookup(hit->body)) {
        const Part& p = r->entry->parts[r->part];
        out.collider = State::pick(p, &hit->point);
        out.object = out.collider ? &out.collider->object() : r->entry->object;
    }
    return out;
}

void PhysicsSystem::raycast_distances(std::span<const Vec3> origins, const Vec3& direction, float max_distance,
                                      uint32_t layer_mask, std::span<std::optional<float>> distances) const {
    state_->sync_bodies();
    std::vector<std::optional<RayHit>> hits(origins.size());
    world_->raycast_bundle(origins, direction, max_distance, layer_mask, hits);
    for (size_t i = 0; i < distances.size(); ++i)
        distances[i] = i < hits.size() && hits[i] ? std::optional<float>(hits[i]->distance) : std::nullopt;
}

void PhysicsSystem::set_layers_collide(int a, int b, bool collide) { world_->set_layers_collide(a, b, collide); }

Pose PhysicsSystem::render_pose(const Object& object) const {
    // The nearest moving body at or above the object: children of a car are drawn with it.
    for (const Object* o = &object; o; o = o->parent()) {
        const Entry* e = state_->entry_of(*o);
        if (!e || !(e->rb || e->external) || !e->dynamic(*world_)) continue;
        const Pose body = world_->interpolated_pose(e->parts[0].id, interpolation_alpha());
        if (o == &object) return body;
        const Quat inv = glm::inverse(o->rotation());
        const Vec3 rel_pos = inv * (object.position() - o->position());
        const Quat rel_rot = inv * object.rotation();
        return Pose{body.position + body.rotation * rel_pos, glm::normalize(body.rotation * rel_rot)};
    }
    return Pose{object.position(), object.rotation()};
}

float PhysicsSystem::interpolation_alpha() const { return std::clamp(engine_.time().physics_alpha, 0.0f, 1.0f); }

Object* PhysicsSystem::object_of(BodyId body) const {
    const SlotRef* r = state_->lookup(body);
    return r ? r->entry->object : nullptr;
}

uint64_t PhysicsSystem::user_id_of(const Object& object) const { return object.id(); }

void PhysicsSystem::attach_external_body(BodyId body, Object& object) {
    State& s = *state_;
    if (!world_->is_valid(body)) {
        spdlog::error("physics: {}: no such body to attach", object.path());
        return;
    }
    if (const SlotRef* r = s.lookup(body)) {
        if (r->entry->external && r->entry->object == &object) return;
        spdlog::error("physics: {}: the body already belongs to {}", object.path(), r->entry->object->path());
        return;
    }
    s.sync_bodies();
    if (Entry* old = s.entry_of(object)) {
        if (old->external) detach_external_body(old->parts[0].id);
        else s.teardown(*old, false);
    }
    Entry& e = s.add_entry(object);
    e.external = true;
    s.follow(e);
    Part main;
    main.id = body;
    main.trigger = world_->is_trigger(body);
    e.parts.push_back(main);
    s.link(e, 0);
    world_->set_layer(body, e.layer);
    // Colliders and the Rigidbody on the object now ride on this body.
    s.rebuild(object);
    s.sync_bodies();
}

void PhysicsSystem::detach_external_body(BodyId body) {
    State& s = *state_;
    const SlotRef* r = s.lookup(body);
    if (!r || !r->entry->external || r->part != 0) return;
    Entry& e = *r->entry;
    const uint64_t id = e.object_id;
    s.drop_followers(e);
    s.unlink(e.parts[0]);
    if (e.rb && e.rb->body_ == body) e.rb->body_ = {};
    s.remove_entry(e);
    // What the object carries builds its own body again, if it is still in the scene.
    s.dirty.insert(id);
}

void PhysicsSystem::sync_bodies() { state_->sync_bodies(); }

void PhysicsSystem::component_enabled(Component& c) { state_->pending.push_back(c.life()); }

void PhysicsSystem::rigidbody_field_given(const Rigidbody& rb, GivenField field) {
    Entry* e = state_->entry_of(rb.object());
    if (!e || e->rb != &rb) return;
    switch (field) {
        case GivenField::kinematic:
            e->fields.kinematic = rb.is_kinematic;
            if (rb.is_kinematic) e->stamp = 0;
            break;
        case GivenField::gravity: e->fields.gravity = rb.use_gravity; break;
        case GivenField::mass: e->fields.mass = rb.mass; break;
        case GivenField::drag: e->fields.drag = rb.drag; break;
    }
}

void PhysicsSystem::rigidbody_pose_set(const Rigidbody& rb) {
    sync_bodies();
    Entry* e = state_->entry_of(rb.object());
    if (!e || e->rb != &rb) return;
    const Object& o = rb.object();
    for (const Part& p : e->parts) world_->set_pose(p.id, o.position(), o.rotation());
    e->stamp = o.pose_stamp();
}

void PhysicsSystem::component_disabled(Component& c) {
    State& s = *state_;
    BodyId id;
    if (auto* rb = dynamic_cast<Rigidbody*>(&c)) id = rb->body_;
    else if (auto* col = dynamic_cast<Collider*>(&c)) id = col->body_;
    if (const SlotRef* r = s.lookup(id)) {
        Entry& e = *r->entry;
        const uint64_t owner = e.object_id;
        if (e.external) {
            // Only followers go; the attached body stays with its owner.
            s.drop_followers(e);
            if (e.rb == &c) {
                e.rb->body_ = {};
                e.rb = nullptr;
            }
        } else {
            // The object stays active when only a collider goes: keep the Rigidbody moving.
            s.teardown(e, c.object().active_in_hierarchy() && !c.object().is_destroyed());
        }
        s.dirty.insert(owner);
    }
    std::erase_if(s.pending, [&](const std::shared_ptr<ComponentLife>& l) { return l->component == &c; });
}

void PhysicsSystem::physics_step(Engine&, double dt) {
    State& s = *state_;
    s.sync_bodies();
    s.pre_step();
    s.events = world_->step(static_cast<float>(dt));
    s.write_back();
    s.dispatch();
}

void PhysicsSystem::frame_end(Engine&) { state_->sync_bodies(); }

void PhysicsSystem::scene_unloaded(Engine&) { state_->sync_bodies(); }

}  // namespace engine::physics
