// Scene object transforms and hierarchy; activation and component hooks are the engine's.
#include "engine/core/object.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/core/component.h"
#include "engine/core/engine.h"

namespace engine {

// The reference holds the shared life record rather than the object, so it can outlive the object
// and notice that it has gone.
ObjectRef::ObjectRef(Object* object) : life_(object ? object->life() : nullptr) {}

// Resolves a reference whose target is not built yet: waiting_in names the object whose deferred
// content must be built first, after which the record is read again. Needs a non-null life_.
Object* ObjectRef::arrive() const {
    Object* part = life_->waiting_in;
    if (!part) return nullptr;
    part->build_content();
    return life_->object;
}
ComponentRefBase::ComponentRefBase(Component* c) : life_(c ? c->life() : nullptr) {}

Object::Object(Engine& engine, std::string name, uint64_t id)
    : engine_(&engine), name_(std::move(name)), id_(id), life_(std::make_shared<ObjectLife>(ObjectLife{this})) {}

Object::~Object() {
    // References share this record, so clearing the pointer is how they learn that the object is
    // gone.
    life_->object = nullptr;
    // Leaving the list here keeps a dangling pointer out of the watcher's next pass.
    set_move_list(nullptr);
}

void Object::set_move_list(std::shared_ptr<MoveList> list) {
    if (move_list_ == list) return;
    // The list is searched only when the object is on it. Clearing the flag afterwards lets the
    // next change enter the object on the new list.
    if (move_list_ && on_move_list_) std::erase(move_list_->objects, this);
    move_list_ = std::move(list);
    on_move_list_ = false;
}

std::string Object::path() const {
    std::vector<const Object*> chain;
    for (const Object* o = this; o; o = o->parent_) chain.push_back(o);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        out += '/';
        out += (*it)->name_;
    }
    return out;
}

void Object::set_name(std::string name) {
    if (name == name_) return;
    std::string old = std::move(name_);
    name_ = std::move(name);
    // The new name is already stored, so the old one is passed along for the engine to find the
    // outdated index entry.
    if (indexed_) engine_->object_renamed(*this, old, tag_);
}

void Object::set_tag(std::string tag) {
    if (tag == tag_) return;
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    if (indexed_) engine_->object_renamed(*this, name_, old);
}

// Const because the const look-ups trigger it; the cast is needed since building fills in the
// object's children and components.
void Object::build_content() const {
    if (deferred_) engine_->build_deferred(const_cast<Object&>(*this));
}

void Object::set_active(bool active) {
    if (active_self_ == active) return;
    // The state before the change is handed to the engine for comparison: under an inactive
    // parent, flipping the own flag leaves the object inactive either way.
    const bool was = active_in_hierarchy();
    active_self_ = active;
    engine_->object_activation_changed(*this, was);
}

// Destroyed children can still be in the list and are skipped. Among children of the same name the
// first in sibling order wins.
Object* Object::find_child(std::string_view name) const {
    if (deferred_) build_content();
    for (Object* c : children_)
        if (c->name_ == name && !c->destroyed_) return c;
    return nullptr;
}

// Walks one part at a time; a missing child, or ".." above a root, makes cur null and ends the
// walk with nullptr. "A/../B" enters A, returns here and finds B. An empty path gives the object
// itself.
Object* Object::find_descendant(std::string_view relative_path) const {
    const Object* cur = this;
    size_t start = 0;
    // Equality is allowed for a trailing slash: "A/" leaves start at 2, the path's size, and the
    // last part is read as empty.
    while (cur && start <= relative_path.size()) {
        const size_t slash = relative_path.find('/', start);
        const std::string_view part =
            relative_path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == ".") {
            // "A//B" and "./A" read as "A/B" and "A".
        } else if (part == "..") {
            cur = cur->parent_;
        } else {
            cur = cur->find_child(part);
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return const_cast<Object*>(cur);
}

bool Object::is_descendant_of(const Object* other) const {
    for (const Object* o = parent_; o; o = o->parent_)
        if (o == other) return true;
    return false;
}

size_t Object::sibling_index() const {
    const auto& list = parent_ ? parent_->children_ : engine_->roots();
    auto it = std::find(list.begin(), list.end(), this);
    // An object missing from its list, such as a parentless one outside the scene, also reports 0.
    return it == list.end() ? 0 : static_cast<size_t>(it - list.begin());
}

void Object::set_parent(Object* parent, bool keep_world_pose) {
    if (parent == parent_) return;
    // A cycle would make every walk up the parents, and the recursion down the children, endless.
    if (parent == this || (parent && parent->is_descendant_of(this))) {
        spdlog::error("{}: cannot be parented to {}, which is itself or one of its descendants", path(),
                      parent->path());
        return;
    }
    // The world pose must be read before the links change, because it is computed through the old
    // parent.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossy_scale();
    const bool was = active_in_hierarchy();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    } else if (in_scene_) {
        // Only objects in the scene appear among the engine's roots; one outside it has no list to
        // leave or join.
        engine_->detach_root(*this);
    }
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(this);
    } else if (in_scene_) {
        engine_->attach_root(*this);
    }
    if (keep_world_pose) {
        if (parent_) {
            const Quat pr = parent_->rotation();
            const Vec3 ps = parent_->lossy_scale();
            // World rotation is parent times local, so the parent's inverse on the left recovers
            // the local part. Scale is divided per axis: world 2 under a parent of 4 gives 0.5,
            // and a zero parent axis keeps the world value to avoid dividing by zero.
            local_rotation_ = glm::normalize(glm::inverse(pr) * wr);
            local_position_ = parent_->inverse_transform_point(wp);
            local_scale_ = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                                ps.z != 0 ? ws.z / ps.z : ws.z);
        } else {
            local_position_ = wp;
            local_rotation_ = wr;
            local_scale_ = ws;
        }
    }
    mark_pose_dirty();
    // Reported last, with links and pose settled, since a parent with another active state can
    // change this object's own.
    if (in_scene_) engine_->object_activation_changed(*this, was);
}

// Descendants cache matrices built from this one, so the whole subtree is marked. It does not stop
// at objects already dirty, because their stamps and move lists must register this change too.
void Object::mark_pose_dirty() {
    world_dirty_ = true;
    inverse_dirty_ = true;
    ++pose_stamp_;
    note_moved();
    for (Object* c : children_) c->mark_pose_dirty();
}

void Object::set_local_position(const Vec3& p) {
    local_position_ = p;
    mark_pose_dirty();
}
void Object::set_local_rotation(const Quat& q) {
    local_rotation_ = glm::normalize(q);
    mark_pose_dirty();
}
void Object::set_local_scale(const Vec3& s) {
    local_scale_ = s;
    mark_pose_dirty();
}

// Rebuilt on demand, pulling in dirty ancestors through the recursion. The cache is right only
// while every pose or parent change goes through mark_pose_dirty.
const Mat4& Object::world_matrix() const {
    if (world_dirty_) {
        const Mat4 local = compose_trs(local_position_, local_rotation_, local_scale_);
        world_ = parent_ ? parent_->world_matrix() * local : local;
        world_dirty_ = false;
    }
    return world_;
}

Vec3 Object::position() const { return Vec3(world_matrix()[3]); }

// Composed from the local rotations, parent on the left, rather than taken from the matrix, whose
// axes also carry scale.
Quat Object::rotation() const {
    Quat q = local_rotation_;
    for (const Object* o = parent_; o; o = o->parent_) q = o->local_rotation_ * q;
    return glm::normalize(q);
}

// A per-axis product up the chain: own 3 under a parent of 2 gives 6. Rotations between the levels
// are ignored.
Vec3 Object::lossy_scale() const {
    Vec3 s = local_scale_;
    for (const Object* o = parent_; o; o = o->parent_) s *= o->local_scale_;
    return s;
}

void Object::set_position(const Vec3& p) {
    local_position_ = parent_ ? parent_->inverse_transform_point(p) : p;
    mark_pose_dirty();
}

void Object::set_rotation(const Quat& q) {
    local_rotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : glm::normalize(q);
    mark_pose_dirty();
}

// Physics writes every moving body back this way each step: one pass over the children, not two.
void Object::set_pose(const Vec3& p, const Quat& q) {
    local_rotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : glm::normalize(q);
    local_position_ = parent_ ? parent_->inverse_transform_point(p) : p;
    mark_pose_dirty();
}

Vec3 Object::transform_point(const Vec3& local) const { return Vec3(world_matrix() * Vec4(local, 1.0f)); }

// The inverse is kept until the pose changes: children placed in a parent that stands still (a
// level's set pieces, written back by physics each step) reuse it.
Vec3 Object::inverse_transform_point(const Vec3& world) const {
    if (inverse_dirty_) {
        inverse_world_ = glm::inverse(world_matrix());
        inverse_dirty_ = false;
    }
    return Vec3(inverse_world_ * Vec4(world, 1.0f));
}

void Object::translate(const Vec3& delta, bool world_space) {
    // A local delta is turned but not scaled, so (0, 0, 1) moves one world unit along forward() at
    // any object scale.
    set_position(position() + (world_space ? delta : rotation() * delta));
}

void Object::rotate(const Vec3& euler_deg, bool world_space) {
    const Quat r = quat_from_euler_deg(euler_deg);
    // Multiplying on the left turns about the world axes, on the right about the object's own.
    if (world_space)
        set_rotation(r * rotation());
    else
        set_local_rotation(local_rotation_ * r);
}

// Turns the offset from the point, then the object itself by the same amount. With the point at
// the origin, 90 degrees about up takes (1, 0, 0) to (0, 0, -1). The axis need not be unit length
// but must not be zero.
void Object::rotate_around(const Vec3& point, const Vec3& axis, float degrees) {
    const Quat r = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    set_position(point + r * (position() - point));
    set_rotation(r * rotation());
}

void Object::look_at(const Vec3& target, const Vec3& up) { set_rotation(look_rotation(target - position(), up)); }

Component& Object::add_component(std::unique_ptr<Component> c, const ComponentType* type) {
    Component& ref = *c;
    attach_component(std::move(c), type);
    return ref;
}

void Object::attach_component(std::unique_ptr<Component> c, const ComponentType* type) {
    // Owner and type are set before the engine is told, so its hook sees a fully attached
    // component.
    c->object_ = this;
    c->type_ = type ? type : engine_->types().type_of(*c);
    components_.push_back(std::move(c));
    engine_->on_component_added(*components_.back());
}

// Defined here because the header's templates need the test while Component is only
// forward-declared there.
bool Object::component_dead(const Component& c) { return c.is_destroyed(); }

Component* Object::get_component_by_type_name(std::string_view type_name) const {
    const ComponentType* wanted = engine_->types().find(type_name);
    for (const auto& c : components_) {
        if (c->is_destroyed()) continue;
        // A registered type is matched through is_instance; an unregistered name falls back to
        // comparing the component's own type name.
        if (wanted ? wanted->is_instance(*c) : c->type_name() == type_name) return c.get();
    }
    return nullptr;
}

}  // namespace engine
