// Weak references to scene objects and components: they read as empty once the target is destroyed.
#pragma once

#include <memory>
#include <string>

namespace engine {

class Object;
class Component;

// Shared by an object (or component) and every reference to it; cleared when the target dies.
struct ObjectLife {
    Object* object = nullptr;
    // A reference taken before its object was built: the part of the scene that will hold it
    // (see Engine::defer_content). Reading the reference builds that part.
    Object* waiting_in = nullptr;
};
struct ComponentLife {
    Component* component = nullptr;
};

class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(std::nullptr_t) {}
    ObjectRef(Object* object);  // NOLINT(google-explicit-constructor): refs convert like pointers
    ObjectRef(Object& object) : ObjectRef(&object) {}
    static ObjectRef from_life(std::shared_ptr<ObjectLife> life) {
        ObjectRef r;
        r.life_ = std::move(life);
        return r;
    }

    Object* get() const { return life_ ? (life_->object ? life_->object : arrive()) : nullptr; }
    Object* operator->() const { return get(); }
    Object& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ObjectRef& other) const { return get() == other.get(); }
    bool operator==(const Object* other) const { return get() == other; }

private:
    Object* arrive() const;  // builds the part the object waits in, if any
    std::shared_ptr<ObjectLife> life_;
};

class ComponentRefBase {
public:
    ComponentRefBase() = default;
    explicit ComponentRefBase(Component* c);
    Component* get_base() const { return life_ ? life_->component : nullptr; }
    explicit operator bool() const { return get_base() != nullptr; }

protected:
    std::shared_ptr<ComponentLife> life_;
};

// A typed reference to a component; content fills it from "path#Type" and the loader checks the type.
template <class T>
class ComponentRef : public ComponentRefBase {
public:
    ComponentRef() = default;
    ComponentRef(std::nullptr_t) {}
    ComponentRef(T* c) : ComponentRefBase(c) {}  // NOLINT(google-explicit-constructor)

    T* get() const { return static_cast<T*>(get_base()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    bool operator==(const ComponentRef& other) const { return get() == other.get(); }
};

}  // namespace engine
