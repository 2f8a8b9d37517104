#pragma once

// Between host objects and model elements or collections: the self conversion of handle
// classes and the announcement of elements and collections to the host.

#include "tavro/internal/clang/hostbind/HostSupport.hpp"

#include <lattix/AbstractOwnedCollection.hpp>
#include <lattix/ModelElement.hpp>
#include <lattix/ReferenceCollection.hpp>
#include <lattix/meta/Handles.hpp>
#include <objsys/Functions.hpp>
#include <objsys/Interface.hpp>

#include <cstdint>

struct hxArray_tag;

namespace tavro::internal::clang::hostif {

/// The interned host class name the framework keeps for a meta class; an empty or
/// absent one gives the null name.
objsys::OBSInternedBase hostClassName(lattix::meta::Class const& cls);

/// The element of class `X` bound to the host object, one reference held; an empty
/// handle for a null interface or an object of another class.
template <class X> X interfaceToElement(objsys::OBSInterface* self) {
    if (self == nullptr)
        return X();
    void* native = self->getNativeObject(hostClassName(X::metaClass()));
    if (native == nullptr)
        return X();
    return X(static_cast<typename X::Impl*>(static_cast<lattix::ModelElement::Impl*>(native)));
}

/// The element behind the array's first object; an empty handle for an empty array.
template <class X> X hxArrayToElement(hxArray_tag const* array) {
    if (hxArrayNumberOfElements(array) == 0)
        return X();
    return interfaceToElement<X>(obsiGetArrayElement(array, 0));
}

/// The host object of the element (class: its own meta class, or `declared` when the
/// handle is empty); a new binding holds one reference on the element.
hxArray_tag* announceElement(lattix::ModelElement const& element,
                             lattix::meta::Class const& declared);

/// The host object of a collection ("lattix.Sequence", "lattix.Map", ... by its view or
/// kind); a new binding holds one reference on the owning element.
hxArray_tag* announceCollection(lattix::ReferenceCollection const* collection);
hxArray_tag* announceCollection(lattix::AbstractPrimitiveCollection const* collection);

/// A 1x1 enumeration object of host class `cls` holding `value`. An unknown class is
/// an internal error naming it.
hxArray_tag* enumerationToHxArray(char const* cls, std::int32_t value);

/// The first int32 of an enumeration object array of exactly class `cls`; 0 for any
/// other array (empty, numbers, unconverted text).
std::int32_t enumerationFromHxArray(char const* cls, hxArray_tag const* array);

/// Raises "InvalidHandle" through the host's error path unless the handle is set and
/// its element alive.
void requireHandle(lattix::ModelElement const& handle);

} // namespace tavro::internal::clang::hostif
