// How a component class names itself and its registered fields and methods, without the JSON
// library: headers declare with HR_COMPONENT, sources define register_type with engine/core/reflection.h.
#pragma once

#include "engine/core/enum_names.h"

namespace engine {
class TypeRegistry;
}

// Registration that writes each name once: a component class opens with HR_COMPONENT(Name), which
// gives it `Self`, its registered name and a `register_type` to define next to its code:
//
//     void rocks::register_type(engine::TypeRegistry& types) {
//         types.add<Self>().HR_FIELD(rock1).HR_FIELD(rock2).HR_METHOD(dropped);
//     }
//
// The registered name, `type_name`, is the class name as written (`types.add<Self>(type_name)` says
// the same). A field or method stored under another name (or an overloaded method) stays explicit:
// `.field("fill_amount", &Self::fill_amount_)`.
#define HR_COMPONENT(Name)                                     \
public:                                                        \
    using Self = Name;                                         \
    static constexpr const char* type_name = #Name;      \
    static void register_type(::engine::TypeRegistry& types);

#define HR_FIELD(member) field(#member, &Self::member)
#define HR_METHOD(member) method(#member, &Self::member)

namespace engine {

// Registers each listed class through its own register_type, in order (bases before the types
// that take fields from them). A module's register.cpp is one such list.
template <class... Types>
void register_types(TypeRegistry& types) {
    (Types::register_type(types), ...);
}

}  // namespace engine
