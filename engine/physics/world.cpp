// The physics world on Bullet: body slots, motion types, layer filtering, drag, ray casts and pair tracking.
#include "engine/physics/world.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <iterator>
#include <tuple>

#include <spdlog/spdlog.h>

#include "engine/physics/bullet_bridge.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace engine::physics {

// The factories fill the fields their shape type reads and leave the others at their defaults.
// Nothing is checked here: bad sizes, points or indices are refused later by build_shape, which
// names the field at fault.
ShapeDesc ShapeDesc::box(const glm::vec3& half_extents) {
    ShapeDesc d;
    d.type = ShapeType::box;
    d.half_extents = half_extents;
    return d;
}

ShapeDesc ShapeDesc::sphere(float radius) {
    ShapeDesc d;
    d.type = ShapeType::sphere;
    d.radius = radius;
    return d;
}

// The height covers the whole capsule, caps included; build_shape takes two radii off it to get
// the straight part Bullet wants.
ShapeDesc ShapeDesc::capsule(float radius, float height) {
    ShapeDesc d;
    d.type = ShapeType::capsule;
    d.radius = radius;
    d.height = height;
    return d;
}

ShapeDesc ShapeDesc::convex_hull(std::vector<glm::vec3> points) {
    ShapeDesc d;
    d.type = ShapeType::convex_hull;
    d.points = std::move(points);
    return d;
}

// The vertices go into points, the field a convex hull uses too. Three consecutive indices make
// one triangle; build_shape checks the count and the range.
ShapeDesc ShapeDesc::triangle_mesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices) {
    ShapeDesc d;
    d.type = ShapeType::triangle_mesh;
    d.points = std::move(vertices);
    d.indices = std::move(indices);
    return d;
}

ShapeDesc ShapeDesc::compound(std::vector<ChildShape> children) {
    ShapeDesc d;
    d.type = ShapeType::compound;
    d.children = std::move(children);
    return d;
}

namespace {

// One NaN or infinite component is enough to refuse a vector. Callers test this beside their range
// checks, because a NaN passes a test such as "mass < 0".
bool finite(float v) { return std::isfinite(v); }
bool finite(const glm::vec3& v) { return finite(v.x) && finite(v.y) && finite(v.z); }

// Normalises a rotation; false for a zero or non-finite one.
bool normalised(const glm::quat& q, glm::quat& out) {
    // A NaN or infinite component makes the length non-finite too, so one test covers all four. On
    // failure out stays untouched; (w 2, x 0, y 0, z 0) comes out as w 1.
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!finite(len) || len < 1e-6f) return false;
    out = glm::quat(q.w / len, q.x / len, q.y / len, q.z / len);
    return true;
}

// Worked out by BodySlot::motion from the kinematic flag and the mass, so there is no stored copy
// to keep in step with them.
enum class Motion { fixed, kinematic, dynamic };

// ua belongs to a and ub to b. compute_events orders the two ends by user id, then slot, so a pair
// has the same key whichever body Bullet lists first.
struct PairKey {
    uint64_t ua = 0, ub = 0;
    BodyId a, b;
};

// User ids come first, so events follow them and slots only break ties. Generations are left out:
// destroy_body drops a body's pairs before its slot is reused, so the kept lists hold no older
// body of the same slot.
bool operator<(const PairKey& x, const PairKey& y) {
    return std::tie(x.ua, x.ub, x.a.slot, x.b.slot) < std::tie(y.ua, y.ub, y.a.slot, y.b.slot);
}
// Compares the body ids alone, which is enough once the keys are sorted and the two ends are in
// their fixed order.
bool same_pair(const PairKey& x, const PairKey& y) { return x.a == y.a && x.b == y.b; }

// Two fixed solids never need contacts, and two static triggers report nothing; layers decide the rest.
struct PairFilter : btOverlapFilterCallback {
    // Each body's group bit must be in the other's mask. A body on layer 3 has group 1 << 3 = 8,
    // so the other body's mask needs bit 3 set. set_layers_collide writes both directions, which
    // keeps the two tests in agreement.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
        if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
        const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) {
            // One is solid and the other a trigger: the pair is kept, so a trigger can report a
            // static or kinematic body inside it.
            if (a->hasContactResponse() != b->hasContactResponse()) return true;
            // A trigger carried along by code (a sensor riding on a car) notices fixed triggers.
            return !a->hasContactResponse() && !b->hasContactResponse() &&
                   (a->isKinematicObject() || b->isKinematicObject());
        }
        return true;
    }
};

// One body and what it owns. A BodyId names a slot and a generation, and a slot is reused after
// its body is destroyed. The shapes vector owns the whole shape tree, while root points at the
// outermost shape, the one the rigid body uses.
struct BodySlot {
    // Raised for each new body in the slot and kept when the body is destroyed, so an old BodyId
    // no longer matches in Impl::get.
    uint32_t generation = 0;
    bool live = false;
    uint64_t user_id = 0;
    // A Bullet compound does not own its children, so children, compounds and offset wrappers are
    // all kept here.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    // A Bullet mesh shape reads its triangles from the btTriangleMesh without owning it, so the
    // mesh has to live as long as the shape.
    std::vector<std::unique_ptr<btTriangleMesh>> meshes;
    btCollisionShape* root = nullptr;
    std::unique_ptr<btRigidBody> rb;
    // The mass asked for, kept even while the body is kinematic and Bullet holds 0 for it, so that
    // it is there when the body turns dynamic again.
    float mass = 0.0f;
    bool kinematic = false;
    bool trigger = false;
    bool use_gravity = true;
    bool enabled = true;
    bool mesh = false;
    float drag = 0.0f;
    float angular_drag = 0.0f;
    // Seconds at rest before step() pushes the body towards sleep; a negative value leaves the
    // timing to Bullet.
    float sleep_after = -1.0f;
    int layer = 0;
    // The pose step() saved before it last moved the body while awake, or the target of a later
    // teleport. previous_pose reads it.
    btTransform prev_transform;
    // Velocity from before the solver ran. Collision events need it because by the time they are
    // made the impact has already changed the body's velocity.
    btVector3 prev_velocity{0, 0, 0};

    // The kinematic flag wins over the mass: mass 5 with the flag set is kinematic, the same body
    // without it is dynamic, and mass 0 without it is fixed.
    Motion motion() const {
        if (kinematic) return Motion::kinematic;
        return mass > 0.0f ? Motion::dynamic : Motion::fixed;
    }
};

// Bullet's island pass numbers every object of the world each step, though only moving bodies ever
// join an island: the same numbering over the moving bodies alone, taken in the world's own order,
// so islands and their solving order come out as before. A static body keeps the marks Bullet's
// pass would give it each step (World gives them when it adds the body).
class MovingIslands : public btSimulationIslandManager {
public:
    // Holds a reference to the world's own list, not a copy, so bodies added or removed later are
    // seen without telling this class.
    explicit MovingIslands(btAlignedObjectArray<btRigidBody*>& moving) : moving_(moving) {}

    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override {
        order_.clear();
        for (int i = 0; i < moving_.size(); ++i) order_.push_back(moving_[i]);
        // The moving list can be in another order than the world's object array, and tags follow
        // this order, so it is sorted by the array index first.
        std::sort(order_.begin(), order_.end(), [](const btCollisionObject* a, const btCollisionObject* b) {
            return a->getWorldArrayIndex() < b->getWorldArrayIndex();
        });
        // Tags run without gaps because they double as element numbers in the union-find. For a
        // dynamic, a kinematic and a dynamic body in that order, the tags are 0, unchanged and 1,
        // and index ends at 2.
        int index = 0;
        for (btCollisionObject* o : order_) {
            if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
            o->setCompanionId(-1);
            o->setHitFraction(btScalar(1.));
        }
        // The union-find needs one element for each tag before findUnions joins the tags of
        // touching bodies.
        initUnionFind(index);
        findUnions(dispatcher, world);
    }

    // Walks the order_ left by updateActivationState of the same step, so index meets the same
    // bodies under the same numbers. Adding or removing a body between the two calls would break
    // that match.
    void storeIslandActivationState(btCollisionWorld*) override {
        int index = 0;
        for (btCollisionObject* o : order_) {
            if (!o->isStaticOrKinematicObject()) {
                o->setIslandTag(getUnionFind().find(index));
                // Bullet's island building reads m_sz as an index into the world's object array,
                // so this must be the world index and not the position in order_.
                getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
                o->setCompanionId(-1);
                ++index;
            } else {
                o->setIslandTag(-1);
                o->setCompanionId(-2);
            }
        }
    }

private:
    btAlignedObjectArray<btRigidBody*>& moving_;
    std::vector<btCollisionObject*> order_;
};

// Bullet's world with two per-step walks cut down to the bodies that can take part. A course holds
// hundreds of static boxes; Bullet would visit every one of them each step only to skip it:
// - the kinematic-state save looks at moving bodies only (a kinematic body is always among them:
//   World re-adds a body whenever its motion type changes);
// - bounding boxes are refreshed for awake bodies only, which are the moving bodies and the static
//   ones World has woken for a step (Bullet never wakes a static body by itself), in the order of
//   Bullet's own object list, so the broadphase tree grows exactly as before.
class SteppedWorld : public btDiscreteDynamicsWorld {
public:
    SteppedWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                 btCollisionConfiguration* config)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
        // The base made its own island manager, which it frees through the virtual destructor.
        m_islandManager->~btSimulationIslandManager();
        // The base class took this memory from Bullet's aligned allocator, so it goes back there
        // and not through delete. The replacement is allocated the same way because the base
        // destructor frees it like the first one.
        btAlignedFree(m_islandManager);
        m_islandManager = new (btAlignedAlloc(sizeof(MovingIslands), 16)) MovingIslands(m_nonStaticRigidBodies);
    }

    // Static bodies woken for the coming step (World keeps the list; it may hold stale or repeated entries).
    std::vector<btCollisionObject*> woken;

    // Bullet works out a kinematic body's velocity here from the distance between its last saved
    // pose and its present one, divided by dt, and then saves the present pose. Without it, bodies
    // resting on a moving platform would not be carried along.
    void saveKinematicState(btScalar dt) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
                body->saveKinematicState(dt);
        }
    }

    // Bullet predicts every moving body's next pose here only to see whether a fast body needs
    // swept contacts; no body of ours asks for that (no motion threshold), so the prediction, done
    // again when bodies move, is skipped. With a threshold set anywhere, Bullet's own pass runs.
    void createPredictiveContacts(btScalar dt) override {
        // The threshold is 0 unless someone sets it, for instance through native_body. One
        // non-zero value hands the whole pass to Bullet for that step.
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != btScalar(0)) {
                btDiscreteDynamicsWorld::createPredictiveContacts(dt);
                return;
            }
        }
        // Still needed when the prediction is skipped: contacts predicted by an earlier full pass
        // would otherwise stay in the world.
        releasePredictiveContacts();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(btScalar(1.));
    }

    // Gathers awake moving bodies and woken static ones, then refreshes each box once. A sleeping
    // body's box is not touched here, which is why set_pose updates it itself.
    void updateAabbs() override {
        awake_.clear();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            if (m_nonStaticRigidBodies[i]->isActive()) awake_.push_back(m_nonStaticRigidBodies[i]);
        for (btCollisionObject* o : woken) {
            // The index must lead back to this very object, which shows it is still in this world.
            // The pointer has to be alive for that test: list_woken rebuilds the list just before
            // each step and settle_statics clears it after.
            const int at = o->getWorldArrayIndex();
            if (o->isActive() && at >= 0 && at < m_collisionObjects.size() && m_collisionObjects[at] == o)
                awake_.push_back(o);
        }
        std::sort(awake_.begin(), awake_.end(), [](const btCollisionObject* a, const btCollisionObject* b) {
            return a->getWorldArrayIndex() < b->getWorldArrayIndex();
        });
        // A static body moved twice between steps is listed twice in woken. Sorting puts the
        // repeats side by side, so unique can drop them.
        awake_.erase(std::unique(awake_.begin(), awake_.end()), awake_.end());
        for (btCollisionObject* o : awake_) updateSingleAabb(o);
    }

private:
    std::vector<btCollisionObject*> awake_;
};

}  // namespace

// The Bullet parts are declared in the order they depend on each other: the world is given
// pointers to the dispatcher, broadphase, solver and configuration, and C++ destroys members in
// reverse, so the world goes before them.
struct World::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    SteppedWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;

    std::vector<BodySlot> slots;  // slot 0 is never used, so a zeroed BodyId is invalid
    // Slots of destroyed bodies and of bodies whose shape was refused; the one freed last is used
    // first.
    std::vector<uint32_t> free_slots;
    // Bit b of entry a says whether layers a and b collide. The table is kept symmetric, and each
    // body's proxy holds a copy of its layer's entry.
    std::array<uint32_t, kLayerCount> layer_masks{};
    glm::vec3 gravity{0.0f};

    std::vector<PairKey> trigger_pairs;  // sorted, as of the last step
    std::vector<PairKey> touch_pairs;    // sorted, as of the last step
    std::vector<PairKey> scratch_triggers;
    // One record per manifold, so a pair can have several. The manifold number is the dispatcher's
    // index and holds only within one compute_events call.
    struct Touch {
        PairKey key;
        int manifold = 0;
        bool penetrating = false;
    };
    std::vector<Touch> scratch_touches;
    std::vector<PairKey> scratch_next;
    std::vector<PairKey> scratch_carried;
    std::vector<PairKey> scratch_merged;
    // Ids rather than pointers: a body destroyed before the step then simply fails the generation
    // check in get().
    std::vector<BodyId> woken_statics;
    // Handed out by reference from step() and events(); the next step() clears it.
    std::vector<ContactEvent> events;
    std::vector<const btCollisionObject*> ray_candidates;  // reused so rays do not allocate
    std::vector<const btDbvtNode*> ray_leaves;
    double last_step_ms = 0.0;

    Impl() {
        // Fills slot 0 with an empty slot that is not live, so real bodies start at index 1.
        slots.emplace_back();
        layer_masks.fill(kAllLayers);
        world.getPairCache()->setOverlapFilterCallback(&filter);
        // Makes Bullet go through overlapping pairs in a sorted order, so that contact order does
        // not depend on the layout of the pair cache's hash table.
        world.getDispatchInfo().m_deterministicOverlappingPairs = true;
        // Resting bodies keep their boxes; every teleport refreshes its own.
        world.setForceUpdateAllAabbs(false);
    }

    ~Impl() {
        // The slots are declared after the world and are destroyed before it, so bodies still in
        // the world must leave it now, or it would be left with pointers to freed bodies.
        for (auto& s : slots) {
            if (s.live && s.enabled) world.removeRigidBody(s.rb.get());
        }
    }

    // Each public call on a BodyId passes through here or through the const form. Once slot 5 has
    // moved on to generation 3, an id with slot 5 and generation 2 gives null. The pointer must
    // not be held across create_body, which can grow the vector and move the slots.
    BodySlot* get(BodyId id) {
        if (id.slot == 0 || id.slot >= slots.size()) return nullptr;
        BodySlot& s = slots[id.slot];
        return (s.live && s.generation == id.generation) ? &s : nullptr;
    }
    const BodySlot* get(BodyId id) const { return const_cast<Impl*>(this)->get(id); }

    // Relies on the user index create_body stored. The generation is the slot's present one, so
    // the object must belong to a live body.
    BodyId id_of(const btCollisionObject* obj) const {
        const auto slot = static_cast<uint32_t>(obj->getUserIndex());
        return BodyId{slot, slots[slot].generation};
    }

    // One bit for each layer. Layer 31 lands on the sign bit of int, which is why test_candidate
    // casts the group back to unsigned before using it.
    int group_of(const BodySlot& s) const { return static_cast<int>(1u << s.layer); }
    int mask_of(const BodySlot& s) const { return static_cast<int>(layer_masks[s.layer]); }

    void add_to_world(BodySlot& s) {
        // What Bullet's island pass gives a body outside the islands (see MovingIslands).
        s.rb->setIslandTag(-1);
        s.rb->setCompanionId(-2);
        s.rb->setHitFraction(btScalar(1.));
        // Bullet reads the collision flags here to decide whether the body joins the moving list,
        // and copies group and mask into the proxy. The motion type and layer must therefore be
        // settled before the call.
        world.addRigidBody(s.rb.get(), group_of(s), mask_of(s));
        // Has to come after the add, because adding a static body is what puts it to sleep.
        wake_static(s);
    }

    // Bullet parks static bodies asleep, and two sleeping objects are never tested against each other:
    // a static body or trigger that was just placed is woken for one step so its pairs with other
    // static and resting bodies are found; after that they carry over (see compute_events).
    void wake_static(BodySlot& s) {
        // Other motion types need no help: kinematic bodies do not sleep, and callers activate
        // dynamic ones themselves.
        if (s.motion() != Motion::fixed || !s.enabled) return;
        s.rb->forceActivationState(ACTIVE_TAG);
        woken_statics.push_back(BodyId{static_cast<uint32_t>(s.rb->getUserIndex()), s.generation});
    }

    // The woken static bodies still in the world, for SteppedWorld's box refresh.
    void list_woken() {
        // Turns ids into pointers right before the step, leaving out bodies that were destroyed or
        // disabled in the meantime.
        world.woken.clear();
        for (const BodyId id : woken_statics) {
            BodySlot* s = get(id);
            if (s && s->enabled) world.woken.push_back(s->rb.get());
        }
    }

    // Runs after compute_events, which skips contacts between two inactive bodies and so needs the
    // woken ones still active. The motion test spares a body that became kinematic after it was
    // woken, since that one must stay awake.
    void settle_statics() {
        for (const BodyId id : woken_statics) {
            BodySlot* s = get(id);
            if (s && s->enabled && s->motion() == Motion::fixed) s->rb->forceActivationState(ISLAND_SLEEPING);
        }
        woken_statics.clear();
        world.woken.clear();
    }

    // Both slots must hold a body, as rb is used without a check. The kept pair lists meet this
    // because destroy_body removes a body's pairs first.
    bool both_inactive(const PairKey& k) const {
        return !slots[k.a.slot].rb->isActive() && !slots[k.b.slot].rb->isActive();
    }

    // Makes Bullet take over a new layer or mask. A disabled body needs nothing, as add_to_world
    // reads the present values when it is enabled. Forgetting the pairs sends no exit event, and a
    // pair found again counts as newly entered.
    void readd(BodySlot& s) {
        if (!s.enabled) return;
        // Bullet drops the body's pairs; they are found again from the next step.
        remove_pairs(BodyId{static_cast<uint32_t>(s.rb->getUserIndex()), s.generation});
        world.removeRigidBody(s.rb.get());
        add_to_world(s);
    }

    // The flag is needed as well as the value: when a body without it is added, Bullet gives it
    // the world's gravity again. Bullet turns the acceleration into a force with the body's mass,
    // so the mass must be set before this runs.
    void apply_gravity(BodySlot& s) {
        btRigidBody& rb = *s.rb;
        if (s.use_gravity) {
            rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(to_bt(gravity));
        } else {
            rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(btVector3(0, 0, 0));
        }
    }

    // Sets Bullet's mass, flags and activation for the slot's motion type; the body is re-added by the caller.
    void apply_motion(BodySlot& s) {
        btRigidBody& rb = *s.rb;
        const Motion m = s.motion();
        if (m == Motion::dynamic) {
            // Resistance to turning depends on both the mass and the shape, so it is worked out
            // again whenever either is set.
            btVector3 inertia(0, 0, 0);
            s.root->calculateLocalInertia(s.mass, inertia);
            rb.setMassProps(s.mass, inertia);
        } else {
            // Zero mass makes the body immovable for the solver. Old velocities are cleared so
            // that a falling body made kinematic does not keep its speed; s.mass keeps the value
            // for later.
            rb.setMassProps(0.0f, btVector3(0, 0, 0));
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
        }
        // This follows setMassProps on purpose, since that call sets the static flag itself for
        // mass 0. Both motion flags are cleared before one is chosen, and others, such as a
        // trigger's no-response flag, stay.
        int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                               btCollisionObject::CF_STATIC_OBJECT);
        if (m == Motion::kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        if (m == Motion::fixed) flags |= btCollisionObject::CF_STATIC_OBJECT;
        rb.setCollisionFlags(flags);
        rb.updateInertiaTensor();
        if (m == Motion::kinematic) {
            // A kinematic body must not fall asleep, or its pose changes and contacts would stop
            // being followed.
            rb.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            // The plain setActivationState would not take a body out of DISABLE_DEACTIVATION, the
            // state it has after being kinematic, so the forced form is used.
            rb.forceActivationState(ACTIVE_TAG);
            rb.setDeactivationTime(0);
        }
        apply_gravity(s);
    }

    // Forgets the pairs silently: no exit event is made. Erasing keeps the order of the rest, so
    // both lists stay sorted as compute_events needs.
    void remove_pairs(BodyId id) {
        auto involves = [&](const PairKey& k) { return k.a == id || k.b == id; };
        std::erase_if(trigger_pairs, involves);
        std::erase_if(touch_pairs, involves);
    }

    btCollisionShape* build_shape(const ShapeDesc& d, BodySlot& s, const std::string& field, bool allow_mesh,
                                  std::string& error);
    // Adds to the sorted `current` the pairs of `previous` whose bodies are both asleep or static now.
    void carry_over(const std::vector<PairKey>& previous, std::vector<PairKey>& current) {
        // The carried pairs keep the sorted order of previous. None can be in current already,
        // because compute_events skips manifolds whose two bodies are both inactive, so the merge
        // makes no duplicates.
        scratch_carried.clear();
        for (const PairKey& k : previous) {
            if (both_inactive(k)) scratch_carried.push_back(k);
        }
        if (scratch_carried.empty()) return;
        // Merged through a kept buffer: std::inplace_merge would allocate one every step.
        scratch_merged.clear();
        std::merge(current.begin(), current.end(), scratch_carried.begin(), scratch_carried.end(),
                   std::back_inserter(scratch_merged));
        current.swap(scratch_merged);
    }
    void compute_events();
    void add_collision_event(const PairKey& key, const btPersistentManifold& m);
};

// Checks and builds one shape, calling itself for compound children. Failure returns null with the
// path of the bad field, such as "shape.children[2].shape.radius: ...". Shapes already made stay
// in the slot, and create_body frees them by resetting it.
btCollisionShape* World::Impl::build_shape(const ShapeDesc& d, BodySlot& s, const std::string& field,
                                           bool allow_mesh, std::string& error) {
    // Hands ownership to the slot as soon as a shape exists, so an early return on a later error
    // does not leak it.
    auto keep = [&](btCollisionShape* shape) {
        s.shapes.emplace_back(shape);
        return shape;
    };
    btCollisionShape* shape = nullptr;
    switch (d.type) {
        case ShapeType::box:
            if (!finite(d.half_extents) || glm::any(glm::lessThanEqual(d.half_extents, glm::vec3(0.0f)))) {
                error = field + ".half_extents: must be finite and above 0";
                return nullptr;
            }
            shape = keep(new btBoxShape(to_bt(d.half_extents)));
            break;
        case ShapeType::sphere:
            if (!finite(d.radius) || d.radius <= 0.0f) {
                error = field + ".radius: must be finite and above 0";
                return nullptr;
            }
            shape = keep(new btSphereShape(d.radius));
            break;
        // A height below two radii is accepted. Radius 0.5 with height 2 gives a straight part of
        // 1; with height 0.6 it would be -0.4 and is raised to 0, leaving a sphere of diameter 1.
        case ShapeType::capsule:
            if (!finite(d.radius) || d.radius <= 0.0f) {
                error = field + ".radius: must be finite and above 0";
                return nullptr;
            }
            if (!finite(d.height) || d.height < 0.0f) {
                error = field + ".height: must be finite and 0 or more";
                return nullptr;
            }
            // Bullet's height is the straight part between the caps.
            shape = keep(new btCapsuleShape(d.radius, std::max(0.0f, d.height - 2.0f * d.radius)));
            break;
        case ShapeType::convex_hull: {
            if (d.points.size() < 3) {
                error = field + ".points: a convex hull needs at least 3 points";
                return nullptr;
            }
            auto* hull = new btConvexHullShape();
            keep(hull);
            for (size_t i = 0; i < d.points.size(); ++i) {
                if (!finite(d.points[i])) {
                    error = field + ".points[" + std::to_string(i) + "]: not a finite point";
                    return nullptr;
                }
                // The false puts off recomputing the bounds, which would otherwise be done for
                // each point; recalcLocalAabb does it once at the end.
                hull->addPoint(to_bt(d.points[i]), false);
            }
            hull->recalcLocalAabb();
            shape = hull;
            break;
        }
        case ShapeType::triangle_mesh: {
            // Compound children are built with allow_mesh false, so a mesh can only be the
            // outermost shape. create_body has already refused triggers, kinematic bodies and
            // masses above 0 for it.
            if (!allow_mesh) {
                error = field + ": a triangle mesh serves only as the whole shape of a static, non-trigger body";
                return nullptr;
            }
            if (d.indices.empty() || d.indices.size() % 3 != 0) {
                error = field + ".indices: need a non-empty multiple of 3";
                return nullptr;
            }
            for (size_t i = 0; i < d.points.size(); ++i) {
                if (!finite(d.points[i])) {
                    error = field + ".points[" + std::to_string(i) + "]: not a finite point";
                    return nullptr;
                }
            }
            // Asks for 32-bit indices, since 16-bit ones run out after 65536 vertices, and for
            // three-component vertices.
            auto mesh = std::make_unique<btTriangleMesh>(true, false);
            for (size_t i = 0; i < d.indices.size(); i += 3) {
                for (size_t k = 0; k < 3; ++k) {
                    // The range is tested for a triangle's three corners before addTriangle reads
                    // the points through them.
                    if (d.indices[i + k] >= d.points.size()) {
                        error = field + ".indices[" + std::to_string(i + k) + "]: vertex " +
                                std::to_string(d.indices[i + k]) + " out of range (" +
                                std::to_string(d.points.size()) + " vertices)";
                        return nullptr;
                    }
                }
                mesh->addTriangle(to_bt(d.points[d.indices[i]]), to_bt(d.points[d.indices[i + 1]]),
                                  to_bt(d.points[d.indices[i + 2]]), false);
            }
            // The shape builds its search tree from the mesh in its constructor, so the triangles
            // must all be in place by now. The true asks for the compressed form of the tree.
            shape = keep(new btBvhTriangleMeshShape(mesh.get(), true));
            s.meshes.push_back(std::move(mesh));
            // set_kinematic looks at this mark and refuses, so that a mesh body stays static.
            s.mesh = true;
            break;
        }
        case ShapeType::compound: {
            if (d.children.empty()) {
                error = field + ".children: a compound needs at least one child";
                return nullptr;
            }
            auto* compound = new btCompoundShape(true, static_cast<int>(d.children.size()));
            keep(compound);
            for (size_t i = 0; i < d.children.size(); ++i) {
                const ChildShape& c = d.children[i];
                const std::string child_field = field + ".children[" + std::to_string(i) + "]";
                glm::quat rot;
                if (!finite(c.position)) {
                    error = child_field + ".position: not a finite point";
                    return nullptr;
                }
                if (!normalised(c.rotation, rot)) {
                    error = child_field + ".rotation: not a usable rotation";
                    return nullptr;
                }
                // The child shape is placed by position and rotation here; a centre offset of its
                // own is handled inside this call, which then returns a wrapper.
                btCollisionShape* child = build_shape(c.shape, s, child_field + ".shape", false, error);
                if (!child) return nullptr;
                compound->addChildShape(btTransform(to_bt(rot), to_bt(c.position)), child);
            }
            shape = compound;
            break;
        }
    }
    if (!finite(d.center)) {
        error = field + ".center: not a finite point";
        return nullptr;
    }
    if (d.center != glm::vec3(0.0f)) {
        if (d.type == ShapeType::triangle_mesh) {
            error = field + ".center: a triangle mesh takes no centre offset; move its vertices";
            return nullptr;
        }
        // A body's origin is its centre of mass in Bullet, so the offset goes into a one-child
        // compound. The shape moves, while the body's pose keeps meaning the origin. With centre
        // (0, 1, 0) a sphere sits 1 above the position pose() returns.
        auto* offset = new btCompoundShape(true, 1);
        keep(offset);
        btTransform t;
        t.setIdentity();
        t.setOrigin(to_bt(d.center));
        offset->addChildShape(t, shape);
        shape = offset;
    }
    return shape;
}

World::World(const glm::vec3& gravity) : impl_(std::make_unique<Impl>()) { set_gravity(gravity); }

World::~World() = default;

void World::set_gravity(const glm::vec3& gravity) {
    // apply_gravity reads this copy when a body is created, changes motion type or mass, or has
    // its gravity switched.
    impl_->gravity = gravity;
    impl_->world.setGravity(to_bt(gravity));
    // Bodies outside the world pick it up when they are added again.
}

glm::vec3 World::gravity() const { return impl_->gravity; }

// Checks the plain fields before taking a slot, then builds the shape, sets the motion type and
// adds the body last. A refusal returns a zeroed, invalid BodyId, logs the reason and copies it to
// error_out if that is not null.
BodyId World::create_body(const BodyDesc& desc, std::string* error_out) {
    Impl& w = *impl_;
    std::string error;
    auto fail = [&](const std::string& message) {
        spdlog::warn("physics: body {} rejected: {}", desc.user_id, message);
        if (error_out) *error_out = message;
        return BodyId{};
    };
    glm::quat rotation;
    if (!finite(desc.mass) || desc.mass < 0.0f) return fail("mass: must be finite and 0 or more");
    if (desc.layer < 0 || desc.layer >= kLayerCount) return fail("layer: must be 0..31");
    if (!finite(desc.drag) || desc.drag < 0.0f) return fail("drag: must be finite and 0 or more");
    if (!finite(desc.angular_drag) || desc.angular_drag < 0.0f)
        return fail("angular_drag: must be finite and 0 or more");
    if (!finite(desc.friction) || desc.friction < 0.0f) return fail("friction: must be finite and 0 or more");
    if (!finite(desc.restitution) || desc.restitution < 0.0f)
        return fail("restitution: must be finite and 0 or more");
    if (!finite(desc.position)) return fail("position: not a finite point");
    if (!normalised(desc.rotation, rotation)) return fail("rotation: not a usable rotation");
    if (desc.shape.type == ShapeType::triangle_mesh) {
        if (desc.trigger)
            return fail("shape: a triangle mesh cannot be a trigger (it reports nothing for a body inside it); "
                        "use a box, convex hull or compound");
        if (desc.kinematic || desc.mass > 0.0f)
            return fail("shape: a triangle mesh serves only static bodies (mass 0, not kinematic)");
    }

    uint32_t slot;
    if (!w.free_slots.empty()) {
        slot = w.free_slots.back();
        w.free_slots.pop_back();
    } else {
        slot = static_cast<uint32_t>(w.slots.size());
        w.slots.emplace_back();
    }
    BodySlot& s = w.slots[slot];
    // When the counter wraps from 4294967295 to 0 it skips to 1, so no live body has generation 0.
    const uint32_t generation = s.generation + 1 == 0 ? 1 : s.generation + 1;
    // A reset must come before build_shape, which appends to the slot's shapes and may set its
    // mesh mark.
    s = BodySlot{};
    s.generation = generation;
    s.root = w.build_shape(desc.shape, s, "shape", true, error);
    if (!s.root) {
        // Frees the shapes built before the error. The slot goes back to the free list with its
        // raised generation, so it is not lost.
        s = BodySlot{};
        s.generation = generation;
        w.free_slots.push_back(slot);
        return fail(error);
    }
    s.live = true;
    s.user_id = desc.user_id;
    s.mass = desc.mass;
    s.kinematic = desc.kinematic;
    s.trigger = desc.trigger;
    s.use_gravity = desc.use_gravity;
    s.enabled = desc.enabled;
    s.drag = desc.drag;
    s.angular_drag = desc.angular_drag;
    s.sleep_after = desc.sleep_after;
    s.layer = desc.layer;

    // Starts with mass 0 and no motion state. apply_motion sets the real mass and inertia below,
    // and poses are read straight from the body's world transform.
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, s.root);
    info.m_startWorldTransform = btTransform(to_bt(rotation), to_bt(desc.position));
    info.m_friction = desc.friction;
    info.m_restitution = desc.restitution;
    info.m_linearDamping = 0.0f;  // drag is ours, applied after each step
    info.m_angularDamping = 0.0f;
    s.rb = std::make_unique<btRigidBody>(info);
    // Links the Bullet object back to its slot. Events, ray hits and step() all find the slot
    // through this number.
    s.rb->setUserIndex(static_cast<int>(slot));
    if (s.trigger) {
        s.rb->setCollisionFlags(s.rb->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    // Sets mass, flags and gravity, and must precede add_to_world, which lets Bullet sort the body
    // by those flags. The trigger flag set above survives it.
    w.apply_motion(s);
    s.prev_transform = s.rb->getWorldTransform();
    if (s.enabled) w.add_to_world(s);
    return BodyId{slot, generation};
}

// The order matters: pairs go first because they refer to the slot, then the body leaves the
// world, and then it is freed. No exit events are sent for its pairs. A stale id does nothing, so
// destroying twice is harmless.
void World::destroy_body(BodyId id) {
    Impl& w = *impl_;
    BodySlot* s = w.get(id);
    if (!s) return;
    w.remove_pairs(id);
    if (s->enabled) w.world.removeRigidBody(s->rb.get());
    const uint32_t generation = s->generation;
    *s = BodySlot{};
    s->generation = generation;
    w.free_slots.push_back(id.slot);
}

bool World::is_valid(BodyId id) const { return impl_->get(id) != nullptr; }

uint64_t World::user_id(BodyId id) const {
    const BodySlot* s = impl_->get(id);
    return s ? s->user_id : 0;
}

Pose World::pose(BodyId id) const {
    const BodySlot* s = impl_->get(id);
    if (!s) return {};
    const btTransform& t = s->rb->getWorldTransform();
    return Pose{to_glm(t.getOrigin()), to_glm(t.getRotation())};
}

glm::vec3 World::position(BodyId id) const { return pose(id).position; }
glm::quat World::rotation(BodyId id) const { return pose(id).rotation; }

// A teleport: the body does not sweep through the space between. A stale id, a non-finite position
// or an unusable rotation leaves everything as it was; a rotation of another length is normalised.
void World::set_pose(BodyId id, const glm::vec3& position, const glm::quat& rotation) {
    Impl& w = *impl_;
    BodySlot* s = w.get(id);
    glm::quat rot;
    if (!s || !finite(position) || !normalised(rotation, rot)) return;
    const btTransform t(to_bt(rot), to_bt(position));
    btRigidBody& rb = *s->rb;
    if (s->motion() == Motion::dynamic) {
        // Leaves the body's velocity alone, so a falling body goes on falling from the new place.
        // It is woken because the place may have nothing to rest on.
        rb.setCenterOfMassTransform(t);
        rb.activate(true);
    } else {
        // No velocity from a teleport: Bullet derives a kinematic body's velocity from these two.
        rb.setWorldTransform(t);
        rb.setInterpolationWorldTransform(t);
    }
    // Keeps interpolation from sliding through the jump. After a teleport from x 0 to x 100, an
    // alpha of 0.5 would otherwise show the body at x 50.
    s->prev_transform = t;
    if (s->enabled) {
        // The step refreshes boxes of awake bodies only, and a ray cast before the next step
        // should already find the body at its new place.
        w.world.updateSingleAabb(&rb);
        w.wake_static(*s);
    }
}

void World::set_position(BodyId id, const glm::vec3& position) { set_pose(id, position, rotation(id)); }
void World::set_rotation(BodyId id, const glm::quat& rotation) { set_pose(id, position(id), rotation); }

// Moves the body so that it pushes others. The interpolation transform stays at the old pose, so
// the next step sees a speed: 0.1 units in a step of 0.02 s gives 5 units per second. Bodies of
// other motion types are teleported instead.
void World::move_kinematic(BodyId id, const glm::vec3& position, const glm::quat& rotation) {
    BodySlot* s = impl_->get(id);
    glm::quat rot;
    if (!s || !finite(position) || !normalised(rotation, rot)) return;
    if (s->motion() != Motion::kinematic) {
        set_pose(id, position, rotation);
        return;
    }
    s->rb->setWorldTransform(btTransform(to_bt(rot), to_bt(position)));
}

Pose World::previous_pose(BodyId id) const {
    const BodySlot* s = impl_->get(id);
    if (!s) return {};
    // A sleeping body has not moved since it fell asleep.
    const btTransform& t = s->rb->isActive() ? s->prev_transform : s->rb->getWorldTransform();
    return Pose{to_glm(t.getOrigin()), to_glm(t.getRotation())};
}

// Alpha 0 gives the previous pose and 1 the current one, with values outside clamped. Between x 0
// and x 4, alpha 0.25 gives x 1. Rotations use slerp, so they turn evenly and stay of unit length.
Pose World::interpolated_pose(BodyId id, float alpha) const {
    const Pose prev = previous_pose(id);
    const Pose cur = pose(id);
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    return Pose{glm::mix(prev.position, cur.position, alpha), glm::slerp(prev.rotation, cur.rotation, alpha)};
}

glm::vec3 World::linear_velocity(BodyId id) const {
    const BodySlot* s = impl_->get(id);
    return s ? to_glm(s->rb->getLinearVelocity()) : glm::vec3(0.0f);
}

glm::vec3 World::angular_velocity(BodyId id) const {
    const BodySlot* s = impl_->get(id);
    return s ? to_glm(s->rb->getAngularVelocity()) : glm::vec3(0.0f);
}

// Static and kinematic bodies ignore this. The body is woken first, because a sleeping one would
// not be moved by its new velocity.
void World::set_linear_velocity(BodyId id, const glm::vec3& velocity) {
    BodySlot* s = impl_->get(id);
    if (!s || s->motion() != Motion::dynamic || !finite(velocity)) return;
    s->rb->activate(true);
    s->rb->setLinearVelocity(to_bt(velocity));
}

void World::set_angular_velocity(BodyId id, const glm::vec3& velocity) {
    BodySlot* s = impl_->get(id);
    if (!s || s->motion() != Motion::dynamic || !finite(velocity)) return;
    s->rb->activate(true);
    s->rb->setAngularVelocity(to_bt(velocity));
}

bool World::is_kinematic(BodyId id) const {
    const BodySlot* s = impl_->get(id);
    return s && s->kinematic;
}

// Takes the body out of the world, changes its type and puts it back, as Bullet sorts bodies into
// its moving list when they are added. Setting the present value again returns early and so keeps
// the pairs.
void World::set_kinematic(BodyId id, bool kinematic) {
    Impl& w = *impl_;
    BodySlot* s = w.get(id);
    if (!s || s->kinematic == kinematic) return;
    if (s->mesh) {
        spdlog::warn("physics: body {} has a triangle mesh and stays static", s->user_id);
        return;
    }
    // Clearing the flag leads to dynamic or static depending on the kept mass: with mass 5 the
    // body starts to fall under gravity, with mass 0 it becomes fixed.
    s->kinematic = kinematic;
    if (s->enabled) w.world.removeRigidBody(s->rb.get());
    w.apply_motion(*s);
    if (s->enabled) {
        w.remove_pairs(id);  // Bullet dropped them with the body; found again from the next step
        w.add_to_world(*s);
    }
}

bool World::is_trigger(BodyId id) const {
    const BodySlot* s = impl_->get(id);
    return s && s->trigger;
}

bool World::use_gravity(BodyId id) const {
    const BodySlot* s = impl_->get(id);
    return s && s->use_gravity;
}

void World::set_use_gravity(BodyId id, bool use_gravity) {
    BodySlot* s = impl_->get(id);
    if (!s || s->use_gravity == use_gravity) return;
    s->use_gravity = use_gravity;
    impl_->apply_gravity(*s);
    // Without this, a sleeping body whose support no longer matters would hang in place after
    // gravity is turned on.
    if (s->motion() == Motion::dynamic) s->rb->activate(true);
}

float World::mass(BodyId id) const {
    const BodySlot* s = impl_->get(id);
    return s ? s->mass : 0.0f;
}

void World::set_mass(BodyId id, float mass) {
    Impl& w = *impl_;
    BodySlot* s = w.get(id);
    if (!s) return;
    if (!finite(mass) || mass <= 0.0f) {
        spdlog::warn("physics: body {}: mass {} ignored, it must be above 0", s->user_id, mass);
        return;
    }
    // The motion type follows from the mass, so storing a positive mass here would turn a static
    // body dynamic while Bullet still held it as static.
    if (s->motion() == Motion::fixed) {
        spdlog::warn("physics: body {} is static; its mass is not changed", s->user_id);
        return;
    }
    s->mass = mass;
    // A kinematic body just stores the number for later. For a dynamic one the gravity force must
    // follow: with gravity -10, mass 2 holds a force of -20, and at mass 4 it has to become -40 to
    // fall equally fast.
    if (s->motion() == Motion::dynamic) {
        btVector3 inertia(0, 0, 0);
        s->root->calculateLocalInertia(mass, inertia);
        s->rb->setMassProps(mass, inertia);
        s->rb->updateInertiaTensor();
        w.apply_gravity(*s);  // Bullet stores gravity as a force
    }
}

float World::drag(BodyId id) const {
    const BodySlot* s = impl_->get(id);
    return s ? s->drag : 0.0f;
}

void World::set_drag(BodyId id, float drag) {
    BodySlot* s = impl_->get(id);
    if (s && finite(drag) && drag >= 0.0f) s->drag = drag;
}

float World::angular_drag(BodyId id) const {
    const BodySlot* s = impl_->get(id);
    return s ? s->angular_drag : 0.0f;
}

void World::set_angular_drag(BodyId id, float angular_drag) {
    BodySlot* s = impl_->get(id);
    if (s && finite(angular_drag) && angular_drag >= 0.0f) s->angular_drag = angular_drag;
}

int World::layer(BodyId id) const {
    const BodySlot* s = impl_->get(id);
    return s ? s->layer : 0;
}

// An unchanged layer returns early, because readd would forget the body's pairs and report them as
// entered again.
void World::set_layer(BodyId id, int layer) {
    BodySlot* s = impl_->get(id);
    if (!s || layer < 0 || layer >= kLayerCount || s->layer == layer) return;
    s->layer = layer;
    impl_->readd(*s);
}

bool World::is_enabled(BodyId id) const {
    const BodySlot* s = impl_->get(id);
    return s && s->enabled;
}

void World::set_enabled(BodyId id, bool enabled) {
    Impl& w = *impl_;
    BodySlot* s = w.get(id);
    if (!s || s->enabled == enabled) return;
    // Set before add_to_world, since wake_static does nothing for a body still marked disabled.
    s->enabled = enabled;
    if (enabled) {
        w.add_to_world(*s);
        if (s->motion() == Motion::dynamic) s->rb->activate(true);
    } else {
        // Disabling forgets the pairs without exit events. The slot, its pose and its settings
        // remain, so the id stays valid and the body can be enabled again.
        w.remove_pairs(id);
        w.world.removeRigidBody(s->rb.get());
    }
}

// False for static, kinematic and disabled bodies, even though Bullet parks static ones in a
// sleeping state.
bool World::is_sleeping(BodyId id) const {
    const BodySlot* s = impl_->get(id);
    return s && s->enabled && s->motion() == Motion::dynamic && !s->rb->isActive();
}

// An impulse changes the velocity at once: 10 on mass 2 adds 5 units per second. A force is
// gathered and acts during the next step, after which Bullet clears it, so a lasting push has to
// be applied before each step.
void World::add_force(BodyId id, const glm::vec3& force, ForceMode mode) {
    BodySlot* s = impl_->get(id);
    if (!s || s->motion() != Motion::dynamic || !finite(force)) return;
    s->rb->activate(true);
    if (mode == ForceMode::impulse) {
        s->rb->applyCentralImpulse(to_bt(force));
    } else {
        s->rb->applyCentralForce(to_bt(force));
    }
}

void World::add_force_at(BodyId id, const glm::vec3& force, const glm::vec3& point, ForceMode mode) {
    BodySlot* s = impl_->get(id);
    if (!s || s->motion() != Motion::dynamic || !finite(force) || !finite(point)) return;
    s->rb->activate(true);
    // Bullet wants the point relative to the centre of mass in world axes. A push off the centre
    // also turns the body; one through the centre does not.
    const btVector3 rel = to_bt(point) - s->rb->getCenterOfMassPosition();
    if (mode == ForceMode::impulse) {
        s->rb->applyImpulse(to_bt(force), rel);
    } else {
        s->rb->applyForce(to_bt(force), rel);
    }
}

void World::add_impulse(BodyId id, const glm::vec3& impulse) { add_force(id, impulse, ForceMode::impulse); }

void World::add_impulse_at(BodyId id, const glm::vec3& impulse, const glm::vec3& point) {
    add_force_at(id, impulse, point, ForceMode::impulse);
}

void World::add_explosion_force(BodyId id, float force, const glm::vec3& centre, float radius, float upwards,
                                ForceMode mode) {
    BodySlot* s = impl_->get(id);
    if (!s || s->motion() != Motion::dynamic || !finite(force) || !finite(centre) || !finite(radius) ||
        !finite(upwards) || radius <= 0.0f)
        return;
    // Lowering the origin tilts the push upwards. The distance, and with it the falloff, is
    // measured from this lowered point too.
    const glm::vec3 origin = centre - glm::vec3(0.0f, upwards, 0.0f);
    const glm::vec3 offset = to_glm(s->rb->getCenterOfMassPosition()) - origin;
    const float distance = glm::length(offset);
    if (distance >= radius) return;
    // A body at the centre itself is thrown straight up.
    const glm::vec3 dir = distance > 1e-6f ? offset / distance : glm::vec3(0.0f, 1.0f, 0.0f);
    // The push fades linearly to 0 at the radius. With force 100, radius 10, upwards 0 and the
    // body 5 away along x, it is 100 * (1 - 0.5) = 50 along x.
    add_force(id, dir * (force * (1.0f - distance / radius)), mode);
}

void World::end_pairs(BodyId id) { impl_->remove_pairs(id); }

void World::set_layers_collide(int a, int b, bool collide) {
    Impl& w = *impl_;
    if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return;
    // Kept for the test below: a call that changes nothing must not add bodies again, as that
    // would drop their pairs and make them enter anew.
    const uint32_t before_a = w.layer_masks[a], before_b = w.layer_masks[b];
    if (collide) {
        w.layer_masks[a] |= 1u << b;
        w.layer_masks[b] |= 1u << a;
    } else {
        w.layer_masks[a] &= ~(1u << b);
        w.layer_masks[b] &= ~(1u << a);
    }
    if (w.layer_masks[a] == before_a && w.layer_masks[b] == before_b) return;
    // Bullet keeps the masks in each broadphase proxy and its found pairs: add the bodies again.
    for (auto& s : w.slots) {
        // Re-adds the bodies of both layers, as each proxy holds a copy of the old mask. readd
        // passes over disabled bodies.
        if (s.live && (s.layer == a || s.layer == b)) w.readd(s);
    }
}

bool World::layers_collide(int a, int b) const {
    if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return false;
    return (impl_->layer_masks[a] >> b) & 1u;
}

namespace {

// Bodies whose bounding boxes the ray crosses, in the broadphase's own (deterministic) order.
struct RayCandidates : btBroadphaseRayCallback {
    // Filled in step with leaves when that is set: entry k of both belongs to the same body.
    std::vector<const btCollisionObject*>& out;
    std::vector<const btDbvtNode*>* leaves = nullptr;  // their broadphase leaves, when asked for

    // Sets up what Bullet's tree walk reads. For a ray from the origin to (0, 0, -10) the
    // direction is (0, 0, -1), the inverse (large, large, -1), the signs 0, 0, 1 and the length
    // 10. The large value stands in for a division by zero.
    RayCandidates(const btVector3& from, const btVector3& to, std::vector<const btCollisionObject*>& o) : out(o) {
        btVector3 dir = to - from;
        dir.normalize();
        for (int i = 0; i < 3; ++i) m_rayDirectionInverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1 / dir[i];
        m_signs[0] = m_rayDirectionInverse[0] < 0;
        m_signs[1] = m_rayDirectionInverse[1] < 0;
        m_signs[2] = m_rayDirectionInverse[2] < 0;
        m_lambda_max = dir.dot(to - from);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        out.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        // The cast holds because the world's broadphase is a btDbvtBroadphase, whose proxies are
        // btDbvtProxy objects.
        if (leaves) leaves->push_back(static_cast<const btDbvtProxy*>(proxy)->leaf);
        return true;
    }
};

// The nearest hit so far, shared by all shapes a ray is tested against. Fraction runs from 0 at
// the start to 1 at the end of the ray. A later hit must be strictly nearer, so on a tie the first
// candidate stays.
struct RayBest {
    btScalar fraction = 1;
    btVector3 normal{0, 0, 0};
    const btCollisionObject* object = nullptr;
};

// Exact slab test in the box's own frame; a ray starting inside the box does not hit it.
void ray_box(const btBoxShape& box, const btTransform& t, const btVector3& from, const btVector3& to,
             const btCollisionObject* obj, RayBest& best) {
    const btTransform inv = t.inverse();
    const btVector3 a = inv * from;
    // The whole segment rather than a unit direction, so the t values below are fractions from 0
    // to 1 and compare directly with best.fraction.
    const btVector3 d = inv * to - a;
    const btVector3 h = box.getHalfExtentsWithMargin();
    btScalar t_in = 0, t_out = 1;
    int axis = -1;
    btScalar sign = 0;
    for (int i = 0; i < 3; ++i) {
        // The ray runs parallel to this pair of faces: it misses if it starts outside them, and
        // otherwise the axis sets no limit.
        if (std::abs(d[i]) < btScalar(1e-12)) {
            if (a[i] < -h[i] || a[i] > h[i]) return;
            continue;
        }
        // With half extent 1 and a ray from x 5 to x -5, a is 5 and d is -10: t0 is 0.6 and t1 is
        // 0.4. They are swapped, so the ray enters at 0.4, through the face on the positive side,
        // at x 1.
        btScalar t0 = (-h[i] - a[i]) / d[i];
        btScalar t1 = (h[i] - a[i]) / d[i];
        btScalar face = -1;
        if (t0 > t1) {
            std::swap(t0, t1);
            face = 1;
        }
        // The strict comparison against a start of 0 ignores faces behind the ray's origin. A ray
        // that starts inside finds no entry on any axis, so axis stays -1 and the box is not hit.
        if (t0 > t_in) {
            t_in = t0;
            axis = i;
            sign = face;
        }
        t_out = std::min(t_out, t1);
        // The ray leaves one pair of faces before it enters another, so it passes beside the box.
        if (t_in > t_out) return;
    }
    if (axis < 0 || t_in >= best.fraction) return;
    btVector3 n(0, 0, 0);
    n[axis] = sign;
    best.fraction = t_in;
    // The normal is a direction, so it takes the box's rotation and not its position.
    best.normal = t.getBasis() * n;
    best.object = obj;
}

// Boxes get the exact test, compounds are opened child by child, and the remaining shapes go to
// Bullet. All of them narrow the same RayBest, so boxes inside a compound are exact as well.
void ray_shape(const btCollisionShape* shape, const btTransform& t, const btVector3& from, const btVector3& to,
               const btCollisionObject* obj, RayBest& best) {
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        ray_box(*static_cast<const btBoxShape*>(shape), t, from, to, obj, best);
        return;
    }
    if (shape->isCompound()) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
            ray_shape(compound->getChildShape(i), t * compound->getChildTransform(i), from, to, obj, best);
        }
        return;
    }
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    // Starting at the best fraction so far lets Bullet pass over anything farther away.
    cb.m_closestHitFraction = best.fraction;
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    btTransform from_t, to_t;
    from_t.setIdentity();
    from_t.setOrigin(from);
    to_t.setIdentity();
    to_t.setOrigin(to);
    btCollisionWorld::rayTestSingle(from_t, to_t, const_cast<btCollisionObject*>(obj), shape, t, cb);
    if (cb.hasHit() && cb.m_closestHitFraction < best.fraction) {
        best.fraction = cb.m_closestHitFraction;
        best.normal = cb.m_hitNormalWorld;
        best.object = obj;
    }
}

// Filters a candidate before the costlier shape test: triggers are invisible to rays, the body's
// layer bit must be in layer_mask, and bodies in the ignore list are left out.
void test_candidate(const btCollisionObject* obj, const btVector3& from, const btVector3& to, uint32_t layer_mask,
                    std::span<const BodyId> ignore, RayBest& best) {
    if (!obj->hasContactResponse()) return;
    const btBroadphaseProxy* proxy = obj->getBroadphaseHandle();
    if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & layer_mask)) return;
    const auto slot = static_cast<uint32_t>(obj->getUserIndex());
    if (std::any_of(ignore.begin(), ignore.end(), [&](const BodyId& id) { return id.slot == slot; })) return;
    ray_shape(obj->getCollisionShape(), obj->getWorldTransform(), from, to, obj, best);
}

// Turns the fraction into world units: 0.4 on a ray of 10 is distance 4. dir must have unit length
// and max_distance must be the length the segment was built with, or point and distance would
// disagree.
std::optional<RayHit> hit_of(const World::Impl& w, const RayBest& best, const glm::vec3& origin, const glm::vec3& dir,
                             float max_distance) {
    if (!best.object) return std::nullopt;
    RayHit hit;
    hit.body = w.id_of(best.object);
    hit.user_id = w.slots[hit.body.slot].user_id;
    hit.distance = best.fraction * max_distance;
    hit.point = origin + dir * hit.distance;
    hit.normal = glm::normalize(to_glm(best.normal));
    return hit;
}

}  // namespace

// Bullet's own ray test runs boxes through a convex cast that misses or lands centimetres off on large
// boxes (a road slab), enough to drop a car's wheels: boxes are tested exactly here, other shapes by Bullet.
std::optional<RayHit> World::raycast(const glm::vec3& origin, const glm::vec3& direction, float max_distance,
                                     uint32_t layer_mask, std::span<const BodyId> ignore) const {
    // The direction may have any length, as it is normalised here; max_distance alone sets the
    // reach. Unusable input counts as no hit.
    const float len = glm::length(direction);
    if (!finite(origin) || !finite(len) || len < 1e-9f || !finite(max_distance) || max_distance <= 0.0f)
        return std::nullopt;
    const glm::vec3 dir = direction / len;
    const btVector3 from = to_bt(origin);
    const btVector3 to = to_bt(origin + dir * max_distance);
    // The list is shared by all casts on this world, even though the method is const, so casts on
    // one World must not run at the same time.
    std::vector<const btCollisionObject*>& candidates = impl_->ray_candidates;
    candidates.clear();
    RayCandidates collect(from, to, candidates);
    impl_->broadphase.rayTest(from, to, collect);
    RayBest best;
    for (const btCollisionObject* obj : candidates) test_candidate(obj, from, to, layer_mask, ignore, best);
    return hit_of(*impl_, best, origin, dir, max_distance);
}

// Spreads one direction and length over the origins and passes an empty ignore list to the general
// form.
void World::raycast_bundle(std::span<const glm::vec3> origins, const glm::vec3& direction, float max_distance,
                           uint32_t layer_mask, std::span<std::optional<RayHit>> hits) const {
    std::vector<RayRequest> rays(origins.size());
    for (size_t i = 0; i < rays.size(); ++i) rays[i] = RayRequest{origins[i], direction, max_distance};
    raycast_bundle(rays, layer_mask, {}, hits);
}

void World::raycast_bundle(std::span<const RayRequest> rays, uint32_t layer_mask, std::span<const BodyId> ignore,
                           std::span<std::optional<RayHit>> hits) const {
    // The shorter span sets the number of rays. Clearing those results first means that unusable
    // rays and the early return leave no hit from an earlier call behind.
    const size_t n = std::min(rays.size(), hits.size());
    for (size_t i = 0; i < n; ++i) hits[i].reset();
    // Each ray as raycast() would set it up; the unusable ones stay without a hit.
    struct Ray {
        glm::vec3 origin, dir;
        float length;
        bool usable;
    };
    std::vector<Ray> set(n);
    size_t first = n;
    for (size_t i = 0; i < n; ++i) {
        const RayRequest& r = rays[i];
        const float len = glm::length(r.direction);
        set[i].usable = finite(r.origin) && finite(len) && len >= 1e-9f && finite(r.max_distance) && r.max_distance > 0.0f;
        if (!set[i].usable) continue;
        set[i] = Ray{r.origin, r.direction / len, r.max_distance, true};
        if (first == n) first = i;
    }
    if (first == n) return;
    // One broadphase walk along the first ray, for a box swept along it that holds every other ray
    // (their start and end points relative to the first ray's at the same distance); each ray then
    // takes, in the walk's order, the leaves its own walk would have reached.
    const Ray& lead = set[first];
    // The bounds start at 0, the lead ray's own offset, so the swept box holds the lead as well.
    glm::vec3 lo(0.0f), hi(0.0f);
    float reach = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        if (!set[i].usable) continue;
        // A parallel ray 2 to the side has start and end both at offset 2. If its direction also
        // differs by 0.1 and its length is 10, the end moves by another 1, and the box grows to
        // hold that point.
        const glm::vec3 start = set[i].origin - lead.origin;
        const glm::vec3 end = start + set[i].length * (set[i].dir - lead.dir);
        lo = glm::min(lo, glm::min(start, end));
        hi = glm::max(hi, glm::max(start, end));
        reach = std::max(reach, set[i].length);
    }
    // A margin for rounding that grows with length: at reach 100 it is 0.001 + 0.001 = 0.002. A
    // box that is slightly too large costs a few extra tests, while one too small would lose hits.
    const glm::vec3 slack(1e-3f + 1e-5f * reach);
    std::vector<const btCollisionObject*>& candidates = impl_->ray_candidates;
    std::vector<const btDbvtNode*>& leaves = impl_->ray_leaves;
    candidates.clear();
    leaves.clear();
    const btVector3 wide_from = to_bt(lead.origin);
    const btVector3 wide_to = to_bt(lead.origin + lead.dir * (reach + slack.x));
    RayCandidates collect(wide_from, wide_to, candidates);
    collect.leaves = &leaves;
    // Bullet widens each tree box by these two corners during the walk, so this finds the bodies
    // that any of the rays may cross.
    impl_->broadphase.rayTest(wide_from, wide_to, collect, to_bt(lo - slack), to_bt(hi + slack));
    for (size_t i = 0; i < n; ++i) {
        if (!set[i].usable) continue;
        const btVector3 from = to_bt(set[i].origin);
        const btVector3 to = to_bt(set[i].origin + set[i].dir * set[i].length);
        std::vector<const btCollisionObject*> none;
        // Built for its inverse direction, signs and length alone; no walk is run with it, so none
        // stays empty.
        const RayCandidates own(from, to, none);  // this ray's own walk parameters
        RayBest best;
        for (size_t k = 0; k < candidates.size(); ++k) {
            // The test Bullet's walk makes at a leaf (its parents hold it, so they pass too).
            const btVector3 bounds[2] = {leaves[k]->volume.Mins(), leaves[k]->volume.Maxs()};
            btScalar tmin = 1;
            // Drops bodies that the wide walk found for other rays. This keeps the candidates, and
            // so the outcome of ties, as a single raycast would have them.
            if (!btRayAabb2(from, own.m_rayDirectionInverse, own.m_signs, bounds, tmin, 0, own.m_lambda_max)) continue;
            test_candidate(candidates[k], from, to, layer_mask, ignore, best);
        }
        hits[i] = hit_of(*impl_, best, set[i].origin, set[i].dir, set[i].length);
    }
}

// Saves the old poses and velocities, steps Bullet once, applies drag and sleep timing, then
// builds the events. The returned list is valid until the next call. An unusable dt moves nothing
// and returns an empty list.
const std::vector<ContactEvent>& World::step(float dt) {
    Impl& w = *impl_;
    w.events.clear();
    if (!finite(dt) || dt <= 0.0f) return w.events;
    const auto t0 = std::chrono::steady_clock::now();

    auto& moving = w.world.getNonStaticRigidBodies();
    for (int i = 0; i < moving.size(); ++i) {
        btRigidBody* rb = moving[i];
        // Sleeping bodies keep older saved values; previous_pose allows for that by returning
        // their present pose.
        if (!rb->isActive()) continue;
        BodySlot& s = w.slots[static_cast<uint32_t>(rb->getUserIndex())];
        s.prev_transform = rb->getWorldTransform();
        s.prev_velocity = rb->getLinearVelocity();
    }

    w.list_woken();
    // With 0 as the substep limit Bullet makes a single step of exactly dt, without its own
    // splitting or carrying over of time, so a steady step length is up to the caller.
    w.world.stepSimulation(dt, 0, dt);

    for (int i = 0; i < moving.size(); ++i) {
        btRigidBody* rb = moving[i];
        if (!rb->isActive() || rb->isKinematicObject()) continue;
        const BodySlot& s = w.slots[static_cast<uint32_t>(rb->getUserIndex())];
        // Drag 2 at a dt of 0.02 keeps 0.96 of the speed. The lower limit of 0 matters for large
        // values: drag 100 would give a factor of -1 and throw the body back the way it came.
        if (s.drag > 0.0f) rb->setLinearVelocity(rb->getLinearVelocity() * std::max(0.0f, 1.0f - s.drag * dt));
        if (s.angular_drag > 0.0f)
            rb->setAngularVelocity(rb->getAngularVelocity() * std::max(0.0f, 1.0f - s.angular_drag * dt));
        // Bullet's clock of time spent at rest, pushed past its sleeping limit: the next step
        // puts the body (alone in its island with static ground) to sleep.
        if (s.sleep_after >= 0.0f && rb->getDeactivationTime() >= s.sleep_after &&
            rb->getDeactivationTime() <= gDeactivationTime) {
            // With sleep_after 0.5 and Bullet's limit at 2, a body at rest for 0.5 s has its clock
            // set to 2 + dt. The upper test above keeps it from being set again once it is past
            // the limit.
            rb->setDeactivationTime(gDeactivationTime + dt);
        }
    }

    // Must come before settle_statics: with the woken bodies already asleep, their contacts with
    // other static or resting bodies would be skipped as unchanged.
    w.compute_events();
    w.settle_statics();
    w.last_step_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return w.events;
}

void World::Impl::add_collision_event(const PairKey& key, const btPersistentManifold& m) {
    const btCollisionObject* o0 = m.getBody0();
    // compute_events may have swapped the pair, so Bullet's body 0 can be either end of the key.
    // The normal and the contact point below are turned round to match.
    const bool a_is_0 = static_cast<uint32_t>(o0->getUserIndex()) == key.a.slot;
    int deepest = 0;
    btScalar total = 0;
    for (int i = 0; i < m.getNumContacts(); ++i) {
        const btManifoldPoint& p = m.getContactPoint(i);
        total += p.getAppliedImpulse();
        // Distance is negative when the bodies overlap, so the smallest value marks the deepest
        // contact, whose point and normal stand for the whole event.
        if (p.getDistance() < m.getContactPoint(deepest).getDistance()) deepest = i;
    }
    const btManifoldPoint& p = m.getContactPoint(deepest);
    // Bullet's normal lies on body 1 and points towards body 0.
    const btVector3 normal = a_is_0 ? p.m_normalWorldOnB : -p.m_normalWorldOnB;
    // The point on b's surface in either case, matching the normal, which points from b towards a.
    const btVector3 point = a_is_0 ? p.getPositionWorldOnB() : p.getPositionWorldOnA();
    const BodySlot& a = slots[key.a.slot];
    const BodySlot& b = slots[key.b.slot];
    auto met_velocity = [](const BodySlot& s) {
        // step() saves velocities of moving bodies only, so a fixed body counts as standing still.
        return s.motion() == Motion::fixed ? btVector3(0, 0, 0) : s.prev_velocity;
    };
    ContactEvent e;
    e.type = ContactType::collision_enter;
    e.a = key.a;
    e.b = key.b;
    e.user_a = key.ua;
    e.user_b = key.ub;
    e.point = to_glm(point);
    e.normal = to_glm(normal);
    // Speed of a as seen from b before the impact: a falling at 5 units per second onto static
    // ground gives (0, -5, 0).
    e.relative_velocity = to_glm(met_velocity(a) - met_velocity(b));
    e.impulse = to_glm(normal * total);
    events.push_back(e);
}

// Sorts the step's manifolds into trigger and solid pairs, then compares each group with the list
// kept from the last step. Triggers report enter, stay and exit. Solid pairs report the first
// touch alone; one that ends just leaves the list.
void World::Impl::compute_events() {
    scratch_triggers.clear();
    scratch_touches.clear();
    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        // Nothing changes between two bodies that are both asleep or static: their pair carries over.
        if (points == 0 || (!m->getBody0()->isActive() && !m->getBody1()->isActive())) continue;
        const auto s0 = static_cast<uint32_t>(m->getBody0()->getUserIndex());
        const auto s1 = static_cast<uint32_t>(m->getBody1()->getUserIndex());
        const BodySlot& b0 = slots[s0];
        const BodySlot& b1 = slots[s1];
        PairKey key{b0.user_id, b1.user_id, BodyId{s0, b0.generation}, BodyId{s1, b1.generation}};
        // Fixes the order of the ends: user ids 7 and 3 become the key (3, 7), and with equal ids
        // the lower slot goes first. Without it a pair could look new when Bullet swaps its
        // bodies.
        if (std::tie(key.ub, s1) < std::tie(key.ua, s0)) {
            std::swap(key.ua, key.ub);
            std::swap(key.a, key.b);
        }
        btScalar nearest = m->getContactPoint(0).getDistance();
        for (int p = 1; p < points; ++p) nearest = std::min(nearest, m->getContactPoint(p).getDistance());
        if (b0.trigger || b1.trigger) {
            // Bullet keeps contact points a little before the surfaces meet, so a positive
            // distance is not yet an overlap.
            if (nearest <= 0) scratch_triggers.push_back(key);
            // With no contact response nothing pushes the bodies apart, and an old point with another
            // normal would keep the pair alive long after they parted: start each step afresh.
            m->clearManifold();
        } else {
            scratch_touches.push_back(Touch{key, i, nearest <= 0});
        }
    }

    // Trigger pairs: compare with the last step's sorted list.
    std::sort(scratch_triggers.begin(), scratch_triggers.end());
    // A pair with several manifolds appears several times; it must be reported once per step.
    scratch_triggers.erase(std::unique(scratch_triggers.begin(), scratch_triggers.end(), same_pair),
                           scratch_triggers.end());
    // Has to happen before the comparison, or a body that falls asleep inside a trigger would be
    // reported as leaving it. Such a pair goes on giving stay events.
    carry_over(trigger_pairs, scratch_triggers);
    auto emit = [&](ContactType type, const PairKey& k) {
        ContactEvent e;
        e.type = type;
        e.a = k.a;
        e.b = k.b;
        e.user_a = k.ua;
        e.user_b = k.ub;
        events.push_back(e);
    };
    // Walks both sorted lists together. If the last step had pairs A and B and this one has B and
    // C, the result is exit A, stay B, enter C, in the order of the keys.
    size_t i = 0, j = 0;
    while (i < trigger_pairs.size() || j < scratch_triggers.size()) {
        if (j == scratch_triggers.size() || (i < trigger_pairs.size() && trigger_pairs[i] < scratch_triggers[j])) {
            emit(ContactType::trigger_exit, trigger_pairs[i++]);
        } else if (i == trigger_pairs.size() || scratch_triggers[j] < trigger_pairs[i]) {
            emit(ContactType::trigger_enter, scratch_triggers[j++]);
        } else {
            emit(ContactType::trigger_stay, scratch_triggers[j]);
            ++i;
            ++j;
        }
    }
    // The new list becomes the reference for the next step, and the old one's memory is reused as
    // scratch.
    trigger_pairs.swap(scratch_triggers);

    // Solid pairs: a pair starts touching when a contact reaches distance 0 and goes on while its
    // manifold keeps any point, so a resting body hovering at the surface does not enter again and again.
    std::sort(scratch_touches.begin(), scratch_touches.end(), [](const Touch& x, const Touch& y) {
        // Grouping by key and then by manifold number makes the choice of manifold for an event
        // the same whatever order the records came in.
        if (x.key < y.key) return true;
        if (y.key < x.key) return false;
        return x.manifold < y.manifold;
    });
    scratch_next.clear();
    const size_t collisions_from = events.size();
    for (size_t g = 0; g < scratch_touches.size();) {
        size_t end = g + 1;
        while (end < scratch_touches.size() && same_pair(scratch_touches[end].key, scratch_touches[g].key)) ++end;
        const PairKey& key = scratch_touches[g].key;
        const bool was = std::binary_search(touch_pairs.begin(), touch_pairs.end(), key);
        int penetrating = -1;
        // Takes the first overlapping manifold of the group; its index is still good because
        // clearing trigger manifolds above empties them without removing them.
        for (size_t k = g; k < end && penetrating < 0; ++k) {
            if (scratch_touches[k].penetrating) penetrating = scratch_touches[k].manifold;
        }
        // A known pair stays while any point is left, even at distance 0.01. A new one at 0.01 is
        // neither kept nor reported until a contact reaches 0.
        if (was || penetrating >= 0) scratch_next.push_back(key);
        if (!was && penetrating >= 0) add_collision_event(key, *dispatcher.getManifoldByIndexInternal(penetrating));
        g = end;
    }
    // Two resting bodies are skipped above, so their touch is kept here; otherwise it would be
    // reported as new when one of them wakes.
    carry_over(touch_pairs, scratch_next);
    touch_pairs.swap(scratch_next);

    if (events.size() > collisions_from && collisions_from > 0) {
        // Both halves are already sorted by the same fields, so one merge puts the whole list in
        // pair order.
        std::inplace_merge(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(collisions_from),
                           events.end(), [](const ContactEvent& x, const ContactEvent& y) {
                               return std::tie(x.user_a, x.user_b, x.a.slot, x.b.slot) <
                                      std::tie(y.user_a, y.user_b, y.a.slot, y.b.slot);
                           });
    }
}

const std::vector<ContactEvent>& World::events() const { return impl_->events; }

// Disabled bodies count in bodies but not in awake_bodies, which takes in dynamic ones alone.
WorldStats World::stats() const {
    WorldStats st;
    for (const auto& s : impl_->slots) {
        if (!s.live) continue;
        ++st.bodies;
        if (s.enabled && s.motion() == Motion::dynamic && s.rb->isActive()) ++st.awake_bodies;
    }
    st.last_step_ms = impl_->last_step_ms;
    return st;
}

// Gives direct access to Bullet. Adding or removing bodies through it goes past the slots and pair
// lists that World keeps, so those changes belong to World's own methods.
btDiscreteDynamicsWorld& native_world(World& world) { return world.impl().world; }

// Null for a stale id. The slot owns the body, so the pointer ends with destroy_body.
btRigidBody* native_body(World& world, BodyId id) {
    BodySlot* s = world.impl().get(id);
    return s ? s->rb.get() : nullptr;
}

}  // namespace engine::physics
