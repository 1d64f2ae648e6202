// Type registry, JSON readers for field values and references, and event-list dispatch.
#include "engine/core/reflection.h"

#include <cxxabi.h>

#include <spdlog/spdlog.h>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {

// Turns JSON content into live component state and back, and runs the listeners that content
// binds. The readers and writers in detail do the conversion; a bad value is reported by throwing
// FieldError, and callers up the chain put their own position in front of the message. References
// are resolved through the callbacks in FieldContext, and listeners find their methods in the
// tables of ComponentType. Listeners keep bare pointers into those tables, so types must be fully
// registered before event lists are read.
std::string_view arg_kind_name(ArgKind k) {
    switch (k) {
        case ArgKind::None: return "none";
        case ArgKind::Int: return "int";
        case ArgKind::Float: return "float";
        case ArgKind::Bool: return "bool";
        case ArgKind::String: return "string";
        case ArgKind::Object: return "object";
    }
    // Reached only for a value outside the enumerators. With no default case, a compiler can warn
    // when a new kind is left out of the switch.
    return "?";
}

// Kinds are not converted into each other: for Int, both true and 3.0 are refused, since the
// parser holds 3.0 as a float. Float does take whole numbers. Only a non-null object reference
// needs ctx, so it may be null for the other kinds.
MethodArg arg_from_json(ArgKind kind, const Json& j, const FieldContext* ctx) {
    switch (kind) {
        // The JSON value is ignored, so an argument given to a method that takes none is no error.
        case ArgKind::None: return std::monostate{};
        case ArgKind::Int:
            if (!j.is_number_integer()) throw FieldError("argument: expected a whole number, found " + json_preview(j));
            return j.get<int>();
        case ArgKind::Float: return detail::json_number(j);
        case ArgKind::Bool:
            if (!j.is_boolean()) throw FieldError("argument: expected true or false, found " + json_preview(j));
            return j.get<bool>();
        case ArgKind::String:
            if (!j.is_string()) throw FieldError("argument: expected a string, found " + json_preview(j));
            return j.get<std::string>();
        case ArgKind::Object: {
            if (j.is_null()) return ObjectRef();
            if (!ctx) throw FieldError("argument: object references need a scene");
            // read_object_ref wants a non-const context and this one is const, so it gets a copy.
            FieldContext copy = *ctx;
            return ObjectRef(detail::read_object_ref(j, copy));
        }
    }
    return std::monostate{};
}

// Gives a readable class name for messages: demangled and without namespaces, so engine::Door
// becomes Door. When demangling fails the raw type_info name is used.
std::string component_type_label(const std::type_info& t) {
    int status = 0;
    char* name = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : t.name();
    // The demangler allocates its result with malloc and leaves freeing it to the caller. The text
    // is already copied into out, and freeing null does nothing.
    std::free(name);
    const auto colon = out.rfind("::");
    return colon == std::string::npos ? out : out.substr(colon + 2);
}

// ---------------------------------------------------------------- event lists

void EventList::add(std::function<void()> handler) {
    EventListener l;
    l.handler = std::move(handler);
    listeners_.push_back(std::move(l));
}

// The handler gets whatever the list is raised with, which may be the empty monostate, so it must
// check the alternative before reading it.
void EventList::add_value_handler(std::function<void(const MethodArg&)> handler) {
    EventListener l;
    l.value_handler = std::move(handler);
    listeners_.push_back(std::move(l));
}

void EventList::clear_runtime() {
    // Listeners bound to a method stay, in their old order.
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [](const EventListener& l) { return l.handler || l.value_handler; }),
                     listeners_.end());
}

void EventList::invoke(const MethodArg& value) const {
    // Copy: a listener may add listeners or load a scene that destroys the owner of this list.
    const std::vector<EventListener> list = listeners_;
    // Each listener takes one path: plain handler, else value handler, else bound method. An
    // exception derived from std::exception is logged and the loop goes on, so one failing
    // listener does not silence the ones after it.
    for (const EventListener& l : list) {
        try {
            if (l.handler) {
                l.handler();
            } else if (l.value_handler) {
                l.value_handler(value);
            } else if (l.method) {
                // Checked right before the call and not once up front, since an earlier listener
                // in this pass may have destroyed the target.
                Component* c = l.target.get_base();
                if (!c || c->is_destroyed()) {
                    spdlog::warn("event listener {}: its target is gone", l.method->name);
                    continue;
                }
                // The raised value is not converted to the method's kind; on a mismatch arg_value
                // passes that kind's default instead.
                l.method->invoke(*c, l.dynamic ? value : l.arg);
            }
        } catch (const std::exception& e) {
            spdlog::error("event listener {}: {}", l.method ? l.method->name : std::string("<handler>"), e.what());
        }
    }
}

// ---------------------------------------------------------------- types

const FieldInfo* ComponentType::find_field(std::string_view field) const {
    // Goes from the most derived type upwards, so a field registered there hides a base field of
    // the same name. The result points into the type's vector and is valid only until more fields
    // are added to that type.
    for (const ComponentType* t = this; t; t = t->base)
        for (const auto& f : t->fields)
            if (f.name == field) return &f;
    return nullptr;
}

const MethodInfo* ComponentType::find_method(std::string_view method) const {
    // The order matches find_field: a method registered on the derived type wins over a base
    // method of the same name.
    for (const ComponentType* t = this; t; t = t->base)
        for (const auto& m : t->methods)
            if (m.name == method) return &m;
    return nullptr;
}

std::vector<const FieldInfo*> ComponentType::all_fields() const {
    std::vector<const ComponentType*> chain;
    for (const ComponentType* t = this; t; t = t->base) chain.push_back(t);
    std::vector<const FieldInfo*> out;
    // The chain was gathered from derived to root, so walking it backwards puts base fields first.
    // A name registered on both levels appears twice.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const auto& f : (*it)->fields) out.push_back(&f);
    return out;
}

// A type counts as its own kind, and null gives false. Entries are compared by address, so both
// must come from the same registry.
bool ComponentType::is_a(const ComponentType* other) const {
    for (const ComponentType* t = this; t; t = t->base)
        if (t == other) return true;
    return false;
}

// types_ owns every entry, while the maps hold plain pointers to it. A duplicate name goes into
// neither map, so the lookups and all() do not return that entry.
void TypeRegistry::insert(std::unique_ptr<ComponentType> t) {
    if (by_name_.count(t->name)) {
        spdlog::error("component type \"{}\" registered twice; keeping the first", t->name);
        // Still keep the object alive: the caller holds a builder on it.
    } else {
        by_name_[t->name] = t.get();
        // emplace leaves an existing entry alone: a class registered under two names is found by
        // type as the first, though both names work.
        by_type_.emplace(t->type, t.get());
    }
    types_.push_back(std::move(t));
}

const ComponentType* TypeRegistry::find(std::string_view name) const {
    // The map has no lookup by string_view, so a string is built as the key.
    auto it = by_name_.find(std::string(name));
    return it == by_name_.end() ? nullptr : it->second;
}

const ComponentType* TypeRegistry::find(const std::type_info& t) const {
    auto it = by_type_.find(std::type_index(t));
    return it == by_type_.end() ? nullptr : it->second;
}

// typeid on a polymorphic reference gives the run-time class, and the lookup needs an exact match.
// A class that is not registered itself gives nullptr, even when its base is.
const ComponentType* TypeRegistry::type_of(const Component& c) const { return find(typeid(c)); }

std::vector<const ComponentType*> TypeRegistry::all() const {
    std::vector<const ComponentType*> out;
    for (const auto& [name, t] : by_name_) out.push_back(t);
    // The map has no defined order, so sorting by name makes the result repeatable.
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
    return out;
}

// ---------------------------------------------------------------- codecs

void FieldCodec<Quat>::read(Quat& v, const Json& j, FieldContext&) {
    if (j.is_object() && j.contains("euler")) {
        v = quat_from_euler_deg(Vec3(detail::json_vec(j["euler"], 3)));
        return;
    }
    const Vec4 q = detail::json_vec(j, 4);
    const Quat r = quat_xyzw(q.x, q.y, q.z, q.w);
    if (glm::length(Vec4(q)) < 1e-6f) {
        // An all-zero rotation is what an unset pose holds; read it as no rotation.
        v = identity_quat();
        return;
    }
    // Content need not be unit length: [0, 0, 0, 2] becomes [0, 0, 0, 1].
    v = glm::normalize(r);
}

namespace detail {

float json_number(const Json& j) {
    if (!j.is_number()) throw FieldError("expected a number, found " + json_preview(j));
    const double d = j.get<double>();
    if (!std::isfinite(d)) throw FieldError("expected a finite number");
    return static_cast<float>(d);
}

// Reads exactly n numbers; n must be at most 4, the size of the result. Unused components stay 0:
// [3, 5] with n = 2 gives (3, 5, 0, 0), which callers cut down to their own type.
Vec4 json_vec(const Json& j, int n) {
    if (!j.is_array() || static_cast<int>(j.size()) != n)
        throw FieldError("expected a list of " + std::to_string(n) + " numbers, found " + json_preview(j, 80));
    Vec4 v(0.0f);
    for (int i = 0; i < n; ++i) v[i] = json_number(j[static_cast<size_t>(i)]);
    return v;
}

// Reads only the keys present, so a field missing from the JSON keeps its current value. An
// unknown key is an error that lists the valid names, which catches misspelt fields.
void read_record_fields(const std::vector<FieldInfo>& fields, void* owner, const Json& j, FieldContext& ctx,
                        std::string_view) {
    if (!j.is_object()) throw FieldError("expected an object of fields, found " + json_preview(j, 80));
    // The library's default object iterates in sorted key order, not in the order written or
    // registered, so a reader must not depend on another field being filled first.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* f = nullptr;
        for (const auto& x : fields)
            if (x.name == it.key()) f = &x;
        if (!f) {
            std::string known;
            for (const auto& x : fields) known += (known.empty() ? "" : ", ") + x.name;
            throw FieldError("unknown field \"" + it.key() + "\" (fields: " + known + ")");
        }
        try {
            f->read(owner, it.value(), ctx);
        } catch (const FieldError& e) {
            // Each level adds its own prefix, so a bad number inside a list field reads like
            // "sizes: element 2: expected a number, found ...".
            throw FieldError(it.key() + ": " + e.what());
        }
    }
}

Json write_record_fields(const std::vector<FieldInfo>& fields, const void* owner) {
    Json out = Json::object();
    for (const auto& f : fields) out[f.name] = f.write(owner);
    return out;
}

// References are written "/Path/To/Object" or "/Path/To/Object#Type" in content, and
// {"$obj": id, ...} by writers, so a copy can remap them.
Object* read_object_ref(const Json& j, FieldContext& ctx) {
    // Null is a valid empty reference. A path that finds nothing throws, but for an id the result
    // of resolve_id is passed on as it is, null included, and the caller decides.
    if (j.is_null()) return nullptr;
    if (j.is_object() && j.contains("$obj")) {
        if (!ctx.resolve_id) throw FieldError("object ids are not valid here");
        return ctx.resolve_id(j["$obj"].get<uint64_t>());
    }
    if (!j.is_string()) throw FieldError("expected an object path such as \"/Level/Finish\", found " + json_preview(j));
    std::string path = j.get<std::string>();
    // Only the object counts here: "/Level/Door#Hinge" is cut to "/Level/Door". read_component_ref
    // reads the part after # itself.
    if (const auto hash = path.find('#'); hash != std::string::npos) path.resize(hash);
    Object* o = ctx.resolve ? ctx.resolve(path) : nullptr;
    if (!o) throw FieldError("no object at \"" + path + "\"");
    return o;
}

Component* read_component_ref(const Json& j, FieldContext& ctx, const std::type_info& wanted,
                              const std::function<bool(const Component&)>& is_instance) {
    if (j.is_null()) return nullptr;
    Object* o = read_object_ref(j, ctx);
    if (!o) return nullptr;
    std::string type_name;
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if (const auto hash = s.find('#'); hash != std::string::npos) type_name = s.substr(hash + 1);
    } else if (j.is_object() && j.contains("$index")) {
        const auto index = j["$index"].get<size_t>();
        // The saved index tells apart several components of one type on the same object. If that
        // slot is out of range or holds another type, the search below takes the first match.
        const auto& list = o->components();
        if (index < list.size() && is_instance(*list[index])) return list[index].get();
    }
    for (const auto& c : o->components()) {
        if (c->is_destroyed() || !is_instance(*c)) continue;
        // The name must equal the component's own type name; naming a base type does not match.
        if (!type_name.empty() && c->type_name() != type_name) continue;
        return c.get();
    }
    // Names what was asked for: the type in the path, else the registered name, else the bare
    // class name.
    const std::string want = !type_name.empty() ? type_name
                             : ctx.types && ctx.types->find(wanted) ? ctx.types->find(wanted)->name
                                                                     : component_type_label(wanted);
    throw FieldError("object \"" + o->path() + "\" has no component " + want);
}

Json object_ref_json(const Object* o) {
    if (!o) return nullptr;
    return Json{{"$obj", o->id()}, {"path", o->path()}};
}

Json component_ref_json(const Component* c) {
    if (!c) return nullptr;
    const auto& list = c->object().components();
    // Counts along the full component list, destroyed ones included, because read_component_ref
    // indexes that same list.
    size_t index = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == c) index = i;
    return Json{{"$obj", c->object().id()}, {"$index", index}, {"path", c->describe()}};
}

// A listener: {"object": "/Path", "component": "Type" (optional), "method": "Name", "arg": value}.
void read_event_list(EventList& list, const Json& j, FieldContext& ctx) {
    if (!j.is_array()) throw FieldError("expected a list of listeners, found " + json_preview(j, 80));
    // Built aside and moved in at the end, so a bad listener leaves the old list untouched.
    // Success replaces the whole list, run-time handlers included.
    EventList out;
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& l = j[i];
        const std::string where = "listener " + std::to_string(i) + ": ";
        if (!l.is_object() || !l.contains("method") || !l["method"].is_string())
            throw FieldError(where + "expected {\"object\", \"method\", ...}");
        // An id from a writer wins over "object"; with neither, "." asks for the owning object.
        Json target = l.contains("$obj") ? Json{{"$obj", l["$obj"]}} : l.value("object", Json("."));
        Object* o = nullptr;
        try {
            o = read_object_ref(target, ctx);
        } catch (const FieldError& e) {
            throw FieldError(where + e.what());
        }
        if (!o) throw FieldError(where + "no target object");
        const std::string method = l["method"].get<std::string>();
        const std::string comp = l.value("component", std::string());
        Component* found = nullptr;
        const MethodInfo* m = nullptr;
        for (const auto& c : o->components()) {
            // Components without a registered type have no method table. The first component that
            // offers the method is taken, so "component" is needed when several do.
            if (!c->type()) continue;
            if (!comp.empty() && c->type_name() != comp) continue;
            if (const MethodInfo* mm = c->type()->find_method(method)) {
                found = c.get();
                m = mm;
                break;
            }
        }
        if (!m)
            throw FieldError(where + "no method \"" + method + "\" on " + o->path() +
                             (comp.empty() ? std::string() : "#" + comp));
        EventListener listener;
        listener.target = ComponentRef<Component>(found);
        listener.method = m;
        if (l.contains("arg")) {
            try {
                listener.arg = arg_from_json(m->arg, l["arg"], &ctx);
            } catch (const FieldError& e) {
                throw FieldError(where + method + ": " + e.what());
            }
        } else if (m->arg != ArgKind::None) {
            listener.dynamic = true;  // takes the value the event is raised with
        }
        out.add_listener(std::move(listener));
    }
    list = std::move(out);
}

Json write_event_list(const EventList& list) {
    Json out = Json::array();
    for (const auto& l : list.listeners()) {
        // Run-time handlers are functions with no JSON form, so they are left out.
        if (!l.method) continue;
        Json e = {{"method", l.method->name}};
        if (Component* c = l.target.get_base()) {
            e["$obj"] = c->object().id();
            e["component"] = c->type_name();
        }
        // A dynamic listener holds monostate and so gets no "arg", which is how read_event_list
        // recognises it as dynamic again.
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, ObjectRef>) {
                    if (v) e["arg"] = Json{{"$obj", v->id()}};
                } else if constexpr (!std::is_same_v<V, std::monostate>) {
                    e["arg"] = v;
                }
            },
            l.arg);
        out.push_back(e);
    }
    return out;
}

}  // namespace detail
}  // namespace engine
