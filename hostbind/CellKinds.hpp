#pragma once

// How a property value of native type T crosses the host's argument cell: its type
// string, the cell for a read, the value of a written cell, and what releasing a read
// value destroys. One specialisation per kind.

#include "tavro/internal/clang/hostbind/HostSupport.hpp"
#include "tavro/internal/clang/hostbind/ValueHostClass.hpp"
#include "tavro/internal/clang/hostbind/templates/objsys/factory/Marshaler.hpp"

#include <hx/matrix/detail/noninlined/HxArrayApi.hpp>
#include <objsys/Interface.hpp>
#include <objsys/Value.hpp>
#include <objsys/factory/basic/BindingRegistry.hpp>

#include <cstdint>
#include <type_traits>

namespace tavro::internal::clang::hostif {

template <class T, class = void> struct CellKind;

/// Unsigned 64-bit: the raw value in the cell, both ways.
template <> struct CellKind<std::uint64_t> {
    static char const* typeString() { return "uint64 scalar"; }
    static objsys::OBSValue toCell(std::uint64_t value) { return objsys::OBSValue::fromRaw(value); }
    static std::uint64_t fromCell(objsys::OBSValue cell) { return cell.asRaw(); }
    static void release(objsys::OBSValue) {}
};

/// Datatype: a read gives a new, unbound host value object holding a copy; a write
/// copies the value of the array's first object, which must be of the datatype's class.
template <class T> struct CellKind<T, std::void_t<decltype(ValueHostClass<T>::name)>> {
    static char const* typeString() { return ValueHostClass<T>::name; }
    static objsys::OBSValue toCell(T value) {
        return objsys::OBSValue::fromArray(
            objsys::factory::basic::BindingRegistry::announceWithoutStoring(
                &value, valueClassName<T>(),
                &objsys::factory::Marshaler<objsys::factory::DataTypePolicy>::copier<T>));
    }
    static T fromCell(objsys::OBSValue cell) {
        auto const* value = static_cast<T const*>(firstNative(cell.asArray(), valueClassName<T>()));
        if (value == nullptr)
            refuseIncompatible(ValueHostClass<T>::name);
        return *value;
    }
    static void release(objsys::OBSValue cell) {
        matrix::detail::noninlined::hx_array_api::hxDestroyArray(cell.asArray());
    }
};

/// How a property accessor reaches its native object from the host's self. Value
/// classes: the native value bound to the object under the class's name, or null.
template <class X, class = void> struct SelfAccess {
    using Holder = X*;
    static Holder from(objsys::OBSInterface* self) {
        if (self == nullptr)
            return nullptr;
        return static_cast<X*>(self->getNativeObject(valueClassName<X>()));
    }
    static X* pointer(Holder holder) { return holder; }
};

} // namespace tavro::internal::clang::hostif
