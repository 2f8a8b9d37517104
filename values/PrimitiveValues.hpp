#pragma once

// What the collections of plain values need of each value type: the meta type they hold,
// and boxing one value into a single lattix::Value and back.

#include <cstdint>
#include <string>
#include <type_traits>

#include "lattix/Value.hpp"
#include "lattix/meta/Handles.hpp"
#include "tavro/internal/clang/Export.hpp"
#include "tavro/internal/clang/values/ValueBoxing.hpp"

namespace lattix::internal {

/// The String type, fetched once per process and kept.
TAVRO_CLANG_API meta::Type primitiveStringType();

/// Whether a property's values are unique; false without property.
TAVRO_CLANG_API bool isUniqueProperty(meta::Property::Impl const* property);

/// The type of a property's values; empty without property.
TAVRO_CLANG_API meta::Type typeOfProperty(meta::Property const& property);

/// Raises std::out_of_range for an index that a type-erased view was given from outside.
[[noreturn]] TAVRO_CLANG_API void throwIndexOutOfRange(char const* operation, std::uint64_t index,
                                                       std::uint64_t size);

using tavro::internal::clang::values::raiseIncompatible;

/// Qualified name under which V is registered.
template <class V> std::u16string primitiveTypeName() {
    if constexpr (std::is_same_v<V, std::u16string>) {
        return u"String";
    } else {
        return tavro::internal::clang::values::RegisteredName<V>::value;
    }
}

/// The meta type of V: the String type for strings, else the registered type looked up
/// afresh (empty when none is registered).
template <class V> meta::Type primitiveTypeOf() {
    if constexpr (std::is_same_v<V, std::u16string>) {
        return primitiveStringType();
    } else {
        return tavro::internal::clang::values::registeredType<V>();
    }
}

/// A single Value of `type` holding a copy of v (an enumeration in a sign-extended cell),
/// checked against V before it is returned.
template <class V> Value boxPrimitive(V const& v, meta::Type const& type) {
    if constexpr (std::is_enum_v<V>) {
        return tavro::internal::clang::values::makeEnumSingle<V>(type, v);
    } else {
        return tavro::internal::clang::values::makeSingle<V>(type, v);
    }
}

/// The value of a single Value of V's type; an enumeration is the low 32 bits of the
/// cell, 0 without payload. Raises CannotCastIncompatibleTypes for any other Value.
template <class V> V unboxPrimitive(Value const& v) {
    if constexpr (std::is_enum_v<V>) {
        return tavro::internal::clang::values::readEnumCell<V>(v);
    } else {
        return v.template getValue<V>();
    }
}

} // namespace lattix::internal
