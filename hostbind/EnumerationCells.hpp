#pragma once

// How an enumeration value crosses the host: as an enumeration object array of its
// class over a 1x1 int32 array, and back from the first int32 of such an array.

#include "tavro/internal/clang/hostbind/CellKinds.hpp"
#include "tavro/internal/clang/hostbind/EnumHostClass.hpp"

#include <objsys/Value.hpp>

#include <cstdint>
#include <type_traits>

struct hxArray_tag;

namespace tavro::internal::clang::hostif {

/// A 1x1 enumeration array of the class named `className` holding `value`. A class the
/// host does not know is an internal error naming it.
hxArray_tag* enumerationArray(char const* className, std::int32_t value);

/// The first int32 under `array` when it is a non-empty enumeration array of exactly the
/// class named `className`; 0 for anything else (null, empty, numbers, text, objects of
/// another class).
std::int32_t enumerationValue(hxArray_tag const* array, char const* className);

/// Raises an internal error naming the host class that could not be found.
[[noreturn]] void raiseMissingHostClass(char const* className);

template <class E> hxArray_tag* toEnumerationArray(E value) {
    return enumerationArray(EnumHostClass<E>::name, static_cast<std::int32_t>(value));
}

template <class E> E fromEnumerationArray(hxArray_tag const* array) {
    return static_cast<E>(enumerationValue(array, EnumHostClass<E>::name));
}

/// Enumeration property: an enumeration object array each way; anything but an object
/// of the class writes the literal of value 0.
template <class E> struct CellKind<E, std::enable_if_t<std::is_enum_v<E>>> {
    static char const* typeString() { return EnumHostClass<E>::name; }
    static objsys::OBSValue toCell(E value) {
        return objsys::OBSValue::fromArray(toEnumerationArray(value));
    }
    static E fromCell(objsys::OBSValue cell) { return fromEnumerationArray<E>(cell.asArray()); }
    static void release(objsys::OBSValue cell) {
        matrix::detail::noninlined::hx_array_api::hxDestroyArray(cell.asArray());
    }
};

} // namespace tavro::internal::clang::hostif
