// Reflection for components: registered fields (so content can fill them), methods callable by
// name (delayed calls, button bindings, scenarios) and event lists bound in content.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/enum_names.h"
#include "engine/core/json_preview.h"
#include "engine/core/math.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace engine {

class Component;
class Object;
class TypeRegistry;
using Json = nlohmann::json;

// A content value that does not fit its field. The loader adds file, object and component.
class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a field reader may ask of the loader: resolve a reference path from the owning object.
struct FieldContext {
    const Object* self = nullptr;
    const TypeRegistry* types = nullptr;
    // Resolves "/Abs/Path", "Rel/Path", "." or ".."; nullptr when nothing is there.
    std::function<Object*(std::string_view path)> resolve;
    // Resolves {"$obj": id} written by a field's writer (clones remap these to the copies).
    std::function<Object*(uint64_t id)> resolve_id;
    // For object fields: when the path leads into content that is built only when needed
    // (Engine::defer_content), a reference that waits for it; otherwise null.
    std::function<std::shared_ptr<ObjectLife>(std::string_view path)> resolve_later;
};

// ---- methods callable by name ----

enum class ArgKind { None, Int, Float, Bool, String, Object };
using MethodArg = std::variant<std::monostate, int, float, bool, std::string, ObjectRef>;

std::string_view arg_kind_name(ArgKind k);
// Converts a JSON value to the method's argument kind; throws FieldError when it does not fit.
MethodArg arg_from_json(ArgKind kind, const Json& j, const FieldContext* ctx);

// `arg` tells a caller which alternative to put into the MethodArg. `invoke` casts the component
// to the class the method was registered on without checking, so it must be given a component of
// that class or one derived from it.
struct MethodInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component&, const MethodArg&)> invoke;
};

// ---- event lists ----

// One listener bound in content or added at run time.
struct EventListener {
    // Weak: the listener does not keep its target alive, and the reference reads as null once the
    // component is destroyed.
    ComponentRef<Component> target;
    // Not owned. A pointer into a vector such as ComponentType::methods dangles when that vector
    // grows, so a type's methods must all be registered before listeners point at them.
    const MethodInfo* method = nullptr;
    MethodArg arg;            // static argument from content
    bool dynamic = false;     // takes the value the event is raised with (a slider's value)
    std::function<void()> handler;          // run-time handler without argument
    std::function<void(const MethodArg&)> value_handler;  // run-time handler with the raised value
};

// An ordered list of listeners that a component raises (button clicks, slider changes, events).
class EventList {
public:
    void add(std::function<void()> handler);
    void add_value_handler(std::function<void(const MethodArg&)> handler);
    void add_listener(EventListener listener) { listeners_.push_back(std::move(listener)); }
    void clear_runtime();
    // Runs every listener in order; a missing target is logged and skipped.
    void invoke(const MethodArg& value = {}) const;
    const std::vector<EventListener>& listeners() const { return listeners_; }
    size_t size() const { return listeners_.size(); }

private:
    std::vector<EventListener> listeners_;
};

// ---- field codecs ----

template <class T, class Enable = void>
struct FieldCodec;  // read(T&, const Json&, FieldContext&), write(const T&) -> Json, label()

// Enums: named through EnumNames<E> (engine/core/enum_names.h), or written as numbers.

// A plain record (a nested struct of fields) describes itself with `static void describe(RecordBuilder<T>&)`.
template <class T>
class RecordBuilder;

// One field with its type erased. `owner` must be the exact pointer type the builder casts back
// from: a Component* for fields added through TypeBuilder, a T* for fields added through
// RecordBuilder. A void* carries no type, so passing the other kind compiles and reads the wrong
// memory wherever the two addresses differ.
struct FieldInfo {
    std::string name;
    std::string label;
    std::function<void(void* owner, const Json&, FieldContext&)> read;
    std::function<Json(const void* owner)> write;
};

template <class T>
struct RecordType {
    static const std::vector<FieldInfo>& fields();
};

template <class T>
class RecordBuilder {
public:
    explicit RecordBuilder(std::vector<FieldInfo>& fields) : fields_(fields) {}
    template <class F>
    RecordBuilder& field(std::string name, F T::*member);

private:
    // The caller's vector, filled in place; it must outlive the builder.
    std::vector<FieldInfo>& fields_;
};

namespace detail {
// Having a static `describe` that takes the builder is what selects the record codec below; a
// struct needs no other registration to be used as a field.
template <class T>
concept HasDescribe = requires(RecordBuilder<T>& b) { T::describe(b); };
// The enum codec still accepts an enum that fails this test, but then reads and writes it as a
// number only. The names must be visible wherever the codec is instantiated.
template <class T>
concept HasEnumNames = requires { EnumNames<T>::names; };
void read_record_fields(const std::vector<FieldInfo>& fields, void* owner, const Json& j, FieldContext& ctx,
                        std::string_view record_label);
Json write_record_fields(const std::vector<FieldInfo>& fields, const void* owner);
float json_number(const Json& j);
Vec4 json_vec(const Json& j, int n);
Object* read_object_ref(const Json& j, FieldContext& ctx);
Component* read_component_ref(const Json& j, FieldContext& ctx, const std::type_info& wanted,
                              const std::function<bool(const Component&)>& is_instance);
Json object_ref_json(const Object* o);
Json component_ref_json(const Component* c);
void read_event_list(EventList& list, const Json& j, FieldContext& ctx);
Json write_event_list(const EventList& list);
}  // namespace detail

template <>
struct FieldCodec<bool> {
    static void read(bool& v, const Json& j, FieldContext&) {
        // The check comes before the assignment, so a refused value leaves the field as it was. 0
        // and 1 are not taken for false and true.
        if (!j.is_boolean()) throw FieldError("expected true or false, found " + json_preview(j));
        v = j.get<bool>();
    }
    static Json write(const bool& v) { return v; }
    static std::string label() { return "bool"; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void read(T& v, const Json& j, FieldContext&) {
        // Goes by how the JSON number is stored, so 3.0 is refused although its value is whole.
        if (!j.is_number_integer()) throw FieldError("expected a whole number, found " + json_preview(j));
        const auto x = j.get<int64_t>();
        // The value is read at 64 bits and compared before it is narrowed: 300 for a uint8_t field
        // exceeds 255 and throws, where a bare cast would store 44.
        if (x < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
            x > static_cast<int64_t>(std::numeric_limits<T>::max()))
            throw FieldError("number " + json_preview(j) + " is out of range");
        v = static_cast<T>(x);
    }
    static Json write(const T& v) { return v; }
    static std::string label() { return "int"; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    // json_number returns a float, so a double field filled from content holds float precision.
    static void read(T& v, const Json& j, FieldContext&) { v = static_cast<T>(detail::json_number(j)); }
    static Json write(const T& v) { return v; }
    static std::string label() { return "float"; }
};

template <>
struct FieldCodec<std::string> {
    static void read(std::string& v, const Json& j, FieldContext&) {
        if (!j.is_string()) throw FieldError("expected a string, found " + json_preview(j));
        v = j.get<std::string>();
    }
    static Json write(const std::string& v) { return v; }
    static std::string label() { return "string"; }
};

template <>
struct FieldCodec<Vec2> {
    // json_vec returns a Vec4 whatever the count; the count says how many components this field
    // expects, and the conversion drops the others.
    static void read(Vec2& v, const Json& j, FieldContext&) { v = Vec2(detail::json_vec(j, 2)); }
    static Json write(const Vec2& v) { return Json::array({v.x, v.y}); }
    static std::string label() { return "vec2"; }
};
template <>
struct FieldCodec<Vec3> {
    static void read(Vec3& v, const Json& j, FieldContext&) { v = Vec3(detail::json_vec(j, 3)); }
    static Json write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
    static std::string label() { return "vec3"; }
};
template <>
struct FieldCodec<Vec4> {
    static void read(Vec4& v, const Json& j, FieldContext&) { v = detail::json_vec(j, 4); }
    static Json write(const Vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
    static std::string label() { return "vec4"; }
};
// Quaternions as [x, y, z, w], or {"euler": [x, y, z]} in degrees.
template <>
struct FieldCodec<Quat> {
    static void read(Quat& v, const Json& j, FieldContext&);
    static Json write(const Quat& v) { return Json::array({v.x, v.y, v.z, v.w}); }
    static std::string label() { return "quat"; }
};

template <>
struct FieldCodec<ObjectRef> {
    static void read(ObjectRef& v, const Json& j, FieldContext& ctx) {
        // Deferred content gets the first chance, because resolving at once would need the object
        // to exist already. `resolve_later` may be unset, so it is tested before the call. Only
        // string references can wait; {"$obj": id} goes straight to read_object_ref.
        if (ctx.resolve_later && j.is_string()) {
            const std::string& s = j.get_ref<const std::string&>();
            // Keeps the part before '#': "Menu/Panel#Button" asks for "Menu/Panel". Without a '#',
            // find returns npos and substr takes the whole string. A null answer means nothing
            // there is deferred, and the ordinary lookup below runs.
            if (auto life = ctx.resolve_later(std::string_view(s).substr(0, s.find('#')))) {
                v = ObjectRef::from_life(std::move(life));
                return;
            }
        }
        v = detail::read_object_ref(j, ctx);
    }
    // get() on a reference that still waits for deferred content asks for that content, so writing
    // a field can cause part of the scene to be built.
    static Json write(const ObjectRef& v) { return detail::object_ref_json(v.get()); }
    static std::string label() { return "object"; }
};

std::string component_type_label(const std::type_info& t);

template <class U>
struct FieldCodec<ComponentRef<U>> {
    // read_component_ref is not a template and knows U only through its type_info, so the lambda
    // supplies the dynamic_cast for it. U must be a complete type derived from Component wherever
    // this codec is instantiated.
    static void read(ComponentRef<U>& v, const Json& j, FieldContext& ctx) {
        Component* c = detail::read_component_ref(j, ctx, typeid(U),
                                                  [](const Component& x) { return dynamic_cast<const U*>(&x); });
        // The static_cast does no checking of its own; it relies on the instance test passed in
        // above. A null component stays null.
        v = ComponentRef<U>(static_cast<U*>(c));
    }
    static Json write(const ComponentRef<U>& v) { return detail::component_ref_json(v.get_base()); }
    static std::string label() { return "component " + component_type_label(typeid(U)); }
};

template <class X>
struct FieldCodec<std::vector<X>> {
    static void read(std::vector<X>& v, const Json& j, FieldContext& ctx) {
        if (!j.is_array()) throw FieldError("expected a list, found " + json_preview(j, 80));
        // Elements are read into a separate list that replaces `v` only at the end. If element 3
        // of 5 throws, the field keeps its old contents instead of a half-filled list.
        std::vector<X> out(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                FieldCodec<X>::read(out[i], j[i], ctx);
            } catch (const FieldError& e) {
                // Each level of nesting puts its index in front, so a bad value in a list of lists
                // reads "element 2: element 0: expected ...".
                throw FieldError("element " + std::to_string(i) + ": " + e.what());
            }
        }
        v = std::move(out);
    }
    static Json write(const std::vector<X>& v) {
        Json out = Json::array();
        for (const auto& x : v) out.push_back(FieldCodec<X>::write(x));
        return out;
    }
    static std::string label() { return "list of " + FieldCodec<X>::label(); }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void read(E& v, const Json& j, FieldContext&) {
        if constexpr (detail::HasEnumNames<E>) {
            if (j.is_string()) {
                // A name stands for its position: with names {"left", "center", "right"}, "center"
                // gives 1. The enumerators must therefore count up from 0 in the same order as the
                // names; a gap or a reordering on one side changes what existing content means.
                const auto& names = EnumNames<E>::names;
                for (size_t i = 0; i < names.size(); ++i)
                    if (j.get<std::string>() == names[i]) {
                        v = static_cast<E>(i);
                        return;
                    }
                // No name matched. A string never falls through to the number form for a named
                // enum; the error lists the accepted names instead.
                std::string known;
                for (auto n : names) known += std::string(known.empty() ? "" : ", ") + std::string(n);
                throw FieldError("unknown value " + json_preview(j) + " (one of: " + known + ")");
            }
        }
        // Reached by numbers, and by strings when the enum has no names, which are refused here.
        if (!j.is_number_integer()) throw FieldError("expected an enum name or number, found " + json_preview(j));
        v = static_cast<E>(j.get<int>());
    }
    static Json write(const E& v) {
        if constexpr (detail::HasEnumNames<E>) {
            // A value past the end of the names is written as a number, which `read` accepts as
            // well. A negative value becomes a huge size_t and takes the same way out.
            const auto i = static_cast<size_t>(v);
            if (i < EnumNames<E>::names.size()) return std::string(EnumNames<E>::names[i]);
        }
        return static_cast<int>(v);
    }
    static std::string label() { return "enum"; }
};

template <>
struct FieldCodec<EventList> {
    static void read(EventList& v, const Json& j, FieldContext& ctx) { detail::read_event_list(v, j, ctx); }
    static Json write(const EventList& v) { return detail::write_event_list(v); }
    static std::string label() { return "event list"; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<detail::HasDescribe<T>>> {
    static void read(T& v, const Json& j, FieldContext& ctx) {
        // `&v` is a T*, which is what the accessors made by RecordBuilder::field cast `owner` back
        // to.
        detail::read_record_fields(RecordType<T>::fields(), &v, j, ctx, label());
    }
    static Json write(const T& v) { return detail::write_record_fields(RecordType<T>::fields(), &v); }
    static std::string label() { return "record"; }
};

template <class T>
const std::vector<FieldInfo>& RecordType<T>::fields() {
    // Built on first use and kept for the rest of the program, so the returned reference stays
    // valid and `describe` runs once per type. Describing asks member codecs only for their
    // labels, not for their field lists, so a record that holds a list of its own type does not
    // re-enter this initialization.
    static const std::vector<FieldInfo> list = [] {
        std::vector<FieldInfo> f;
        RecordBuilder<T> b(f);
        T::describe(b);
        return f;
    }();
    return list;
}

template <class T>
template <class F>
RecordBuilder<T>& RecordBuilder<T>::field(std::string name, F T::*member) {
    // The closures capture only the member pointer, never an instance, so one FieldInfo serves
    // every T.
    fields_.push_back(FieldInfo{
        std::move(name), FieldCodec<F>::label(),
        [member](void* owner, const Json& j, FieldContext& ctx) {
            FieldCodec<F>::read(static_cast<T*>(owner)->*member, j, ctx);
        },
        [member](const void* owner) { return FieldCodec<F>::write(static_cast<const T*>(owner)->*member); }});
    return *this;
}

// ---- component types ----

struct ComponentType {
    std::string name;
    // std::type_index has no default constructor; void stands in until TypeRegistry::add sets the
    // real type.
    std::type_index type{typeid(void)};
    // Empty when the class is abstract or has no default constructor, so test it before calling.
    std::function<std::unique_ptr<Component>()> create;
    std::function<bool(const Component&)> is_instance;
    // Holds only what this type registered itself. Inherited entries stay with `base` and are not
    // copied, so looping over this vector alone misses them; find_field and all_fields include
    // them.
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    // Not owned; null for a type registered without a base.
    const ComponentType* base = nullptr;

    // Searched through the base types too.
    const FieldInfo* find_field(std::string_view field) const;
    const MethodInfo* find_method(std::string_view method) const;
    std::vector<const FieldInfo*> all_fields() const;
    bool is_a(const ComponentType* other) const;
};

namespace detail {
template <class T, class R, class... A>
MethodInfo make_method(std::string name, R (T::*fn)(A...));
}

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(ComponentType& t) : type_(t) {}

    template <class F>
    TypeBuilder& field(std::string name, F T::*member) {
        // The casts go through Component* because that is what callers hand over as void*. Casting
        // straight to T* would skip the pointer adjustment needed when Component is not at the
        // start of T, for example when T has another base before it.
        type_.fields.push_back(FieldInfo{
            std::move(name), FieldCodec<F>::label(),
            [member](void* owner, const Json& j, FieldContext& ctx) {
                FieldCodec<F>::read(static_cast<T*>(static_cast<Component*>(owner))->*member, j, ctx);
            },
            [member](const void* owner) {
                return FieldCodec<F>::write(static_cast<const T*>(static_cast<const Component*>(owner))->*member);
            }});
        return *this;
    }

    // The signature has no const, so a const member function does not match it. An overloaded one
    // cannot be deduced and needs an explicit cast or template arguments.
    template <class R, class... A>
    TypeBuilder& method(std::string name, R (T::*fn)(A...)) {
        type_.methods.push_back(detail::make_method<T>(std::move(name), fn));
        return *this;
    }

    const ComponentType& type() const { return type_; }

private:
    // Refers to a type already handed to the registry, so fields and methods added through the
    // builder take effect at once and there is no closing call.
    ComponentType& type_;
};

namespace detail {
template <class A>
constexpr ArgKind arg_kind_of() {
    using D = std::decay_t<A>;
    // bool has to come first, since std::is_integral is true for it and it would otherwise become
    // Int. The decay above removes const and references, so `const std::string&` counts as String.
    if constexpr (std::is_same_v<D, bool>) return ArgKind::Bool;
    else if constexpr (std::is_integral_v<D>) return ArgKind::Int;
    else if constexpr (std::is_floating_point_v<D>) return ArgKind::Float;
    else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) return ArgKind::String;
    else if constexpr (std::is_same_v<D, Object*> || std::is_same_v<D, ObjectRef>) return ArgKind::Object;
    else static_assert(sizeof(A) == 0, "methods callable by name take no argument or one int, float, bool, "
                                       "string or object");
}

// Unpacks the argument for a parameter of type A. Nothing is converted between kinds: an int 3
// passed to a float parameter arrives as 0, so the value must already have the kind given in
// MethodInfo::arg. The result is a temporary that lives until the call returns; a method taking
// std::string_view or a const reference must copy what it wants to keep.
template <class A>
decltype(auto) arg_value(const MethodArg& a) {
    using D = std::decay_t<A>;
    constexpr ArgKind k = arg_kind_of<A>();
    if constexpr (k == ArgKind::Bool) return std::holds_alternative<bool>(a) ? std::get<bool>(a) : false;
    else if constexpr (k == ArgKind::Int) return static_cast<D>(std::holds_alternative<int>(a) ? std::get<int>(a) : 0);
    else if constexpr (k == ArgKind::Float)
        return static_cast<D>(std::holds_alternative<float>(a) ? std::get<float>(a) : 0.0f);
    else if constexpr (k == ArgKind::String)
        return std::holds_alternative<std::string>(a) ? std::get<std::string>(a) : std::string();
    else if constexpr (std::is_same_v<D, ObjectRef>)
        return std::holds_alternative<ObjectRef>(a) ? std::get<ObjectRef>(a) : ObjectRef();
    else return std::holds_alternative<ObjectRef>(a) ? std::get<ObjectRef>(a).get() : static_cast<Object*>(nullptr);
}

template <class T, class R, class... A>
MethodInfo make_method(std::string name, R (T::*fn)(A...)) {
    static_assert(sizeof...(A) <= 1, "methods callable by name take at most one argument");
    MethodInfo m;
    m.name = std::move(name);
    // Decided at compile time, so the first parameter's type is never looked up for a method
    // without parameters, where it would not compile.
    if constexpr (sizeof...(A) == 0) {
        m.arg = ArgKind::None;
        m.invoke = [fn](Component& c, const MethodArg&) { (static_cast<T&>(c).*fn)(); };
    } else {
        using A0 = std::tuple_element_t<0, std::tuple<A...>>;
        m.arg = arg_kind_of<A0>();
        // The method's return value, if it has one, is dropped.
        m.invoke = [fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(arg_value<A0>(a)); };
    }
    return m;
}
}  // namespace detail

// Owns every registered type through a unique_ptr, so a ComponentType keeps its address while
// `types_` grows. The maps, the `base` pointers and the TypeBuilder references all depend on that.
class TypeRegistry {
public:
    TypeRegistry() = default;
    // Deleting the copy also leaves no implicit move, so the raw pointers stay tied to a single
    // registry.
    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;

    // Registers component type T under `name`; `Base` (a registered type) lends its fields and methods.
    template <class T, class Base = void>
    TypeBuilder<T> add(std::string name) {
        auto t = std::make_unique<ComponentType>();
        t->name = name;
        t->type = std::type_index(typeid(T));
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            t->create = [] { return std::unique_ptr<Component>(new T()); };
        // The dynamic_cast accepts classes derived from T as well as T itself.
        t->is_instance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        // Looked up right now, so Base must have been registered earlier; registering it
        // afterwards does not repair the link.
        if constexpr (!std::is_void_v<Base>) t->base = find(typeid(Base));
        // Taken before the move below, which leaves `t` null; the object itself stays where it is
        // on the heap.
        ComponentType& ref = *t;
        insert(std::move(t));
        return TypeBuilder<T>(ref);
    }
    // The same under the name the class gives itself with HR_COMPONENT.
    template <class T, class Base = void>
    TypeBuilder<T> add() {
        return add<T, Base>(T::type_name);
    }

    const ComponentType* find(std::string_view name) const;
    const ComponentType* find(const std::type_info& t) const;
    template <class T>
    const ComponentType* find() const {
        return find(typeid(T));
    }
    // The registered type of a live component (most derived registered type).
    const ComponentType* type_of(const Component& c) const;
    std::vector<const ComponentType*> all() const;

private:
    void insert(std::unique_ptr<ComponentType> t);
    std::vector<std::unique_ptr<ComponentType>> types_;
    // Both maps are indexes with plain pointers to the objects owned by `types_`.
    std::unordered_map<std::string, ComponentType*> by_name_;
    std::unordered_map<std::type_index, ComponentType*> by_type_;
};

}  // namespace engine
