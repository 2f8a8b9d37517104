#pragma once

// The collection and builder factories the weave registers with the meta registry. The
// framework calls them through plain function pointers when it needs the collection of a
// multi-valued property of one of the package's types, or a builder of a concrete class.
// The caller owns what they return.

#include "tavro/internal/clang/collections/ElementSequence.hpp"
#include "tavro/internal/clang/collections/UnorderedElementSet.hpp"
#include "tavro/internal/clang/values/PrimitiveSequence.hpp"
#include "tavro/internal/clang/values/PrimitiveSet.hpp"

#include <lattix/AbstractOwnedCollection.hpp>
#include <lattix/Builder.hpp>
#include <lattix/Model.hpp>
#include <lattix/ModelElement.hpp>
#include <lattix/meta/Handles.hpp>
#include <lattix/meta/Impl.hpp>

#include <memory>

namespace tavro::internal::clang {

/// A plain-value collection for `property`: a sequence when the property is ordered (unique
/// when the property is), else a set. An empty owner gives a collection without owner.
template <class V>
lattix::AbstractOwnedCollection* createPrimitiveCollection(lattix::ModelElement const& owner,
                                                           lattix::meta::Property const& property) {
    lattix::meta::Property::Impl* const p = property.getImpl();
    if (!p->isOrdered())
        return new lattix::PrimitiveSet<V>(lattix::ModelElement::CollectionPrivateTag(),
                                           owner.getImpl(), p);
    return new lattix::PrimitiveSequence<V>(lattix::ModelElement::CollectionPrivateTag(),
                                            owner.getImpl(), p);
}

/// An element collection for `property`, without opposite property: an element sequence
/// when the property is ordered (unique when the property is), else an unordered set.
template <class T>
lattix::AbstractOwnedCollection* createElementCollection(lattix::ModelElement const& owner,
                                                         lattix::meta::Property const& property) {
    lattix::meta::Property::Impl* const p = property.getImpl();
    if (p->isOrdered())
        return new lattix::ElementSequence<T>(owner.getImpl(), p->isUnique(), p, nullptr);
    return new lattix::UnorderedElementSet<T>(owner.getImpl(), p, nullptr);
}

/// A new, empty builder of class T for `model`.
template <class T>
std::unique_ptr<lattix::ModelElement::Builder> createBuilder(lattix::Model const& model) {
    return std::make_unique<typename T::Builder>(model);
}

} // namespace tavro::internal::clang
