#pragma once

// How a property value of native type T crosses the host's argument cell: its type
// string, the cell for a read, the value of a written cell, and what releasing a read
// value destroys. One specialisation per kind.

#include "tavro/internal/clang/hostbind/Conversions.hpp"
#include "tavro/internal/clang/hostbind/HostSupport.hpp"
#include "tavro/internal/clang/hostbind/ValueHostClass.hpp"
#include "tavro/internal/clang/hostbind/templates/objsys/factory/Marshaler.hpp"

#include <hx/matrix/detail/noninlined/HxArrayApi.hpp>
#include <objsys/Interface.hpp>
#include <objsys/Value.hpp>
#include <objsys/factory/Strings.hpp>
#include <objsys/factory/basic/BindingRegistry.hpp>

#include <lattix/AbstractOwnedCollection.hpp>
#include <lattix/ReferenceCollection.hpp>
#include <lattix/meta/Impl.hpp>

#include <cstdint>
#include <string>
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

/// Text: a new host text for a read, the host text of a written char or string array.
template <> struct CellKind<std::u16string> {
    static char const* typeString() { return "ObjsysFactoryString scalar"; }
    static objsys::OBSValue toCell(std::u16string const& value) {
        return objsys::OBSValue::fromArray(
            matrix::detail::noninlined::hx_array_api::hxCreateString_UTF16(value));
    }
    static std::u16string fromCell(objsys::OBSValue cell) {
        return objsys::factory::extractString(cell.asArray());
    }
    static void release(objsys::OBSValue cell) {
        matrix::detail::noninlined::hx_array_api::hxDestroyArray(cell.asArray());
    }
};

/// Enumeration: an enumeration object of its host class for a read; a written value is
/// the first int32 of an enumeration object of exactly that class, else 0.
template <class E> struct CellKind<E, std::enable_if_t<std::is_enum_v<E>>> {
    static char const* typeString() { return EnumHostClass<E>::name; }
    static objsys::OBSValue toCell(E value) {
        return objsys::OBSValue::fromArray(
            enumerationToHxArray(EnumHostClass<E>::name, static_cast<std::int32_t>(value)));
    }
    static E fromCell(objsys::OBSValue cell) {
        return static_cast<E>(enumerationFromHxArray(EnumHostClass<E>::name, cell.asArray()));
    }
    static void release(objsys::OBSValue cell) {
        matrix::detail::noninlined::hx_array_api::hxDestroyArray(cell.asArray());
    }
};

/// Element: the element's host object for a read (one reference for a new binding);
/// for a write, the first object of a non-empty array, which must be of the class.
template <class X>
struct CellKind<X, std::enable_if_t<std::is_base_of_v<lattix::ModelElement, X>>> {
    static std::string typeString() { return X::metaClass()->getHostClassName(); }
    static objsys::OBSValue toCell(X const& value) {
        return objsys::OBSValue::fromArray(announceElement(value, X::metaClass()));
    }
    /// An empty array gives an empty handle; a first object of another class is refused.
    static X fromCell(objsys::OBSValue cell) {
        X element = hxArrayToElement<X>(cell.asArray());
        if (!element.getImpl() && hxArrayNumberOfElements(cell.asArray()) != 0)
            refuseIncompatible(typeString().c_str());
        return element;
    }
    static void release(objsys::OBSValue cell) {
        matrix::detail::noninlined::hx_array_api::hxDestroyArray(cell.asArray());
    }
};

/// Collections are read-only: a read gives the collection's host object.
template <class C>
struct CellKind<C const*, std::enable_if_t<std::is_base_of_v<lattix::ReferenceCollection, C>>> {
    static char const* typeString() { return "lattix.Set"; }
    static objsys::OBSValue toCell(C const* value) {
        return objsys::OBSValue::fromArray(announceCollection(value));
    }
    static void release(objsys::OBSValue cell) {
        matrix::detail::noninlined::hx_array_api::hxDestroyArray(cell.asArray());
    }
};
template <class C>
struct CellKind<C const*,
                std::enable_if_t<std::is_base_of_v<lattix::AbstractPrimitiveCollection, C>>> {
    static char const* typeString() { return "lattix.PrimitiveSet"; }
    static objsys::OBSValue toCell(C const* value) {
        return objsys::OBSValue::fromArray(announceCollection(value));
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
    static void check(Holder) {}
};

/// Handle classes: a handle on the bound element (empty for another object); after the
/// host's self check, an empty or dead handle is refused with "InvalidHandle".
template <class X>
struct SelfAccess<X, std::enable_if_t<std::is_base_of_v<lattix::ModelElement, X>>> {
    using Holder = X;
    static Holder from(objsys::OBSInterface* self) { return interfaceToElement<X>(self); }
    static X* pointer(Holder& holder) { return &holder; }
    static void check(Holder const& holder) { requireHandle(holder); }
};

} // namespace tavro::internal::clang::hostif
