// Names of an enumeration's values for content files, declared without the JSON library.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace engine {

// Specialised for an enumeration whose values are numbered 0, 1, 2, ... in the order of `names`;
// content may then write a value by name. HR_ENUM_NAMES below writes the specialisation.
template <class E>
struct EnumNames;

template <std::size_t... N>
constexpr auto enum_name_list(const char (&... names)[N]) {
    return std::array<std::string_view, sizeof...(N)>{std::string_view(names, N - 1)...};
}

// The name of value `v`, or an empty view when it has none.
template <class E>
constexpr std::string_view enum_name(E v) {
    const auto i = static_cast<std::size_t>(v);
    return i < EnumNames<E>::names.size() ? EnumNames<E>::names[i] : std::string_view();
}

}  // namespace engine

// At global scope, after the enumeration: HR_ENUM_NAMES(game::Rotation::Axis, "X", "Y", "Z");
#define HR_ENUM_NAMES(Enum, ...)                                                            \
    template <>                                                                             \
    struct engine::EnumNames<Enum> {                                                        \
        static constexpr auto names = ::engine::enum_name_list(__VA_ARGS__);                \
    }
