// A scene object: name, tag, layer, active flag, a transform in a parent/child tree, and components.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/refs.h"

namespace engine {

class Component;
class Engine;
struct ComponentType;
class Object;

// Objects whose pose or layer changed since their watcher last looked (see Object::set_move_list).
struct MoveList {
    std::vector<Object*> objects;
};

class Object {
public:
    Object(Engine& engine, std::string name, uint64_t id);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Engine& engine() const { return *engine_; }
    // Creation order across the whole run; queries and callbacks use it as their stable order.
    uint64_t id() const { return id_; }

    const std::string& name() const { return name_; }
    void set_name(std::string name);
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag);
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void set_layer(int layer) {
        layer_ = layer;
        note_moved();
    }
    // "/Root/Child/Leaf": how logs, errors and scenarios name an object.
    std::string path() const;

    // Activation. An object is active in the scene only if it and all its parents are active.
    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_ && !destroyed_; }
    void set_active(bool active);
    bool is_destroyed() const { return destroyed_; }
    // The object has been active in the scene at some point (its creation hooks have run).
    bool has_been_active() const { return awakened_; }
    // Its content (components and children) is built only when first needed: when it is
    // activated, or a path, a child look-up or a reference reaches into it (Engine::defer_content).
    bool content_deferred() const { return deferred_; }

    // Hierarchy.
    Object* parent() const { return parent_; }
    const std::vector<Object*>& children() const { return children_; }
    size_t child_count() const { return children_.size(); }
    Object* child(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
    // A direct child by name; nullptr when there is none.
    Object* find_child(std::string_view name) const;
    // A descendant by relative path "A/B/C".
    Object* find_descendant(std::string_view relative_path) const;
    // Re-parent; with keep_world_pose the object stays where it is in the world (the default).
    void set_parent(Object* parent, bool keep_world_pose = true);
    void detach() { set_parent(nullptr, true); }
    bool is_descendant_of(const Object* other) const;
    size_t sibling_index() const;

    // Local pose.
    const Vec3& local_position() const { return local_position_; }
    const Quat& local_rotation() const { return local_rotation_; }
    const Vec3& local_scale() const { return local_scale_; }
    void set_local_position(const Vec3& p);
    void set_local_rotation(const Quat& q);
    void set_local_scale(const Vec3& s);
    Vec3 local_euler() const { return euler_deg_from_quat(local_rotation_); }
    void set_local_euler(const Vec3& deg) { set_local_rotation(quat_from_euler_deg(deg)); }

    // World pose.
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossy_scale() const;
    void set_position(const Vec3& p);
    void set_rotation(const Quat& q);
    void set_pose(const Vec3& p, const Quat& q);
    Vec3 euler() const { return euler_deg_from_quat(rotation()); }
    void set_euler(const Vec3& deg) { set_rotation(quat_from_euler_deg(deg)); }
    const Mat4& world_matrix() const;

    Vec3 forward() const { return rotation() * k_forward; }
    Vec3 right() const { return rotation() * k_right; }
    Vec3 up() const { return rotation() * k_up; }
    Vec3 transform_point(const Vec3& local) const;
    Vec3 inverse_transform_point(const Vec3& world) const;
    Vec3 transform_direction(const Vec3& local) const { return rotation() * local; }

    void translate(const Vec3& delta, bool world_space = false);
    // Rotate by Euler degrees about the object's own axes (default) or the world axes.
    void rotate(const Vec3& euler_deg, bool world_space = false);
    void rotate_around(const Vec3& point, const Vec3& axis, float degrees);
    void look_at(const Vec3& target, const Vec3& up = k_up);

    // Bumped whenever the world pose may have changed (own or an ancestor's change); physics
    // uses it to notice objects moved by code or animation.
    uint64_t pose_stamp() const { return pose_stamp_; }
    // For physics, which follows only the objects that move: with a list set, the object puts
    // itself on it when its pose or layer changes, once until clear_moved(). Setting nullptr (or
    // destroying the object) takes it off the list; the list lives as long as anyone holds it.
    void set_move_list(std::shared_ptr<MoveList> list);
    void clear_moved() { on_move_list_ = false; }

    // Components.
    template <class T, class... Args>
    T& add_component(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach_component(std::move(c), nullptr);
        return ref;
    }
    Component& add_component(std::unique_ptr<Component> c, const ComponentType* type);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T>
    T* get_component() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !component_dead(*c)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> get_components() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !component_dead(*c)) out.push_back(t);
        return out;
    }
    // Depth first, this object first; include_inactive also searches inactive descendants.
    template <class T>
    T* get_component_in_children(bool include_inactive = false) const {
        if (!include_inactive && !active_in_hierarchy()) return nullptr;
        if (deferred_) build_content();
        if (auto* t = get_component<T>()) return t;
        for (Object* c : children_)
            if (auto* t = c->get_component_in_children<T>(include_inactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> get_components_in_children(bool include_inactive = false) const {
        std::vector<T*> out;
        collect_in_children<T>(out, include_inactive);
        return out;
    }
    template <class T>
    T* get_component_in_parent() const {
        for (const Object* o = this; o; o = o->parent_)
            if (auto* t = o->get_component<T>()) return t;
        return nullptr;
    }
    Component* get_component_by_type_name(std::string_view type_name) const;

    // Physics and trigger notifications reach every component, enabled or not.
    std::shared_ptr<ObjectLife> life() const { return life_; }

private:
    friend class Engine;
    friend class Component;
    friend class ObjectRef;  // a reference read before its object was built builds it

    void attach_component(std::unique_ptr<Component> c, const ComponentType* type);
    static bool component_dead(const Component& c);
    template <class T>
    void collect_in_children(std::vector<T*>& out, bool include_inactive) const {
        if (!include_inactive && !active_in_hierarchy()) return;
        if (deferred_) build_content();
        for (auto* t : get_components<T>()) out.push_back(t);
        for (Object* c : children_) c->collect_in_children<T>(out, include_inactive);
    }
    void build_content() const;
    void mark_pose_dirty();
    void note_moved() {
        if (move_list_ && !on_move_list_) {
            on_move_list_ = true;
            move_list_->objects.push_back(this);
        }
    }
    void refresh_active_in_hierarchy(bool parent_active);

    Engine* engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    uint64_t id_;
    bool active_self_ = true;
    bool active_in_hierarchy_ = false;  // set by the engine once the object joins the scene
    bool awakened_ = false;             // creation hooks have run
    bool destroyed_ = false;            // destroy requested: takes part in nothing from now on
    bool persistent_ = false;           // kept across scene loads
    bool in_scene_ = false;
    bool deferred_ = false;             // content not built yet (see content_deferred)
    bool indexed_ = false;              // in the engine's tag and name indexes
    Object* parent_ = nullptr;
    std::vector<Object*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::shared_ptr<ObjectLife> life_;

    Vec3 local_position_{0.0f};
    Quat local_rotation_ = identity_quat();
    Vec3 local_scale_{1.0f};
    mutable Mat4 world_{1.0f};
    mutable bool world_dirty_ = true;
    mutable Mat4 inverse_world_{1.0f};
    mutable bool inverse_dirty_ = true;
    uint64_t pose_stamp_ = 1;
    std::shared_ptr<MoveList> move_list_;
    bool on_move_list_ = false;
};

}  // namespace engine
