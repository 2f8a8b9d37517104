#pragma once

// What the element units share beyond the skeleton: the one step order of every change
// (refuse a proxy, skip an unchanged value, open a transaction, announce with the property
// index, change, commit), the lookup of a class's own properties among the meta-package's
// members, and the boxing of property values for reflection and old values.

#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"
#include "tavro/internal/clang/model/ElementSkeleton.hpp"
#include "tavro/internal/clang/values/ValueBoxing.hpp"

#include <lattix/AbstractOwnedCollection.hpp>
#include <lattix/Model.hpp>
#include <lattix/ModelElement.hpp>
#include <lattix/ReferenceCollection.hpp>
#include <lattix/Value.hpp>
#include <lattix/meta/Handles.hpp>
#include <lattix/meta/Impl.hpp>

#include <boost/optional.hpp>

#include <cstddef>
#include <string>

namespace tavro::internal::clang::model {

using MetaPackage = MetaPackageClangbridge_lattix;
/// A class's own properties in index order, as meta-package members.
using PropertyMember = lattix::meta::Property MetaPackage::*;

// --- Compiled core (model/ElementSupport.cpp) ----------------------------------------------

/// Raises "CannotModifyProxy" when the element is an unresolved proxy.
TAVRO_CLANG_API void refuseProxy(lattix::ModelElement::Impl const& element);

/// A transaction on the element's model; the model handle is not kept. Raises
/// "InvalidHandle" when the element has no model.
TAVRO_CLANG_API lattix::Transaction openTransaction(lattix::ModelElement::Impl const& element);

/// Whether reflection may resolve proxies under this tag.
TAVRO_CLANG_API bool resolvesProxies(lattix::ModelElement::Impl::ReflectionPrivateTag const& tag);

/// A single Value of the property's type holding a copy of the text.
TAVRO_CLANG_API lattix::Value boxString(lattix::meta::Property const& property,
                                        std::u16string const& text);
/// An unsigned 64-bit number of the property's type.
TAVRO_CLANG_API lattix::Value boxNumber(lattix::meta::Property const& property,
                                        unsigned long number);
/// A set optional text as boxString; an unset one as the empty Value of the property's type
/// when the property may be absent, else "InvalidValue".
TAVRO_CLANG_API lattix::Value boxOptional(lattix::meta::Property const& property,
                                          boost::optional<std::u16string> const& text);
/// A Value that refers to the collection without owning it.
TAVRO_CLANG_API lattix::Value referTo(lattix::meta::Property const& property,
                                      lattix::AbstractOwnedCollection* collection);

/// Destroys every contained element of the collection that is set and not a proxy, in
/// order, then empties the collection raw, which drops the proxies without destroying them.
TAVRO_CLANG_API void destroyContained(lattix::ModelElement::Impl& owner,
                                      lattix::ReferenceCollection* collection, bool a, bool b);

/// An optional text from a Value: a single Value sets it, any other goes through the
/// optional conversion (so an empty Value unsets it).
TAVRO_CLANG_API boost::optional<std::u16string> readOptional(lattix::Value const& value);

// --- Typed helpers -------------------------------------------------------------------------

/// The index (1 to N) of an own property of a class, 0 for any other property.
template <std::size_t N>
unsigned long ownIndex(lattix::meta::Property const& property, PropertyMember const (&own)[N]) {
    MetaPackage const* const package = MetaPackage::getInstance();
    for (std::size_t i = 0; i < N; ++i) {
        if (property.getImpl() && property == package->*own[i])
            return i + 1;
    }
    return 0;
}

/// The own property with index 1 to N (the caller checks the index).
template <std::size_t N>
lattix::meta::Property const& ownProperty(unsigned long index, PropertyMember const (&own)[N]) {
    return MetaPackage::getInstance()->*own[index - 1];
}

/// Whether the store holds a saved value for the property index.
inline bool changed(lattix::ModelElement::Impl::Storage const& storage, unsigned long index) {
    auto const& bits = const_cast<lattix::ModelElement::Impl::Storage&>(storage).changedBits();
    return index < bits.size() && bits.test(index);
}

/// Whether the builder holding `pending` has a value set for the property index.
template <class Pending> bool isSet(Pending const& pending, unsigned long index) {
    auto const& bits = pending.builder().setBits();
    return index < bits.size() && bits.test(index);
}

/// An enumeration value of the property's type.
template <class E> lattix::Value boxEnum(lattix::meta::Property const& property, E value) {
    return values::makeEnumSingle(property->getType(), value);
}

/// The change of one plain property, in the one step order. Values compare with ==, which
/// for an optional text holds when both are unset or both are set to the same text.
template <class V>
void assignProperty(lattix::ModelElement::Impl& element, unsigned long index, V& field,
                    V const& value) {
    refuseProxy(element);
    if (field == value)
        return;
    lattix::Transaction transaction = openTransaction(element);
    element.notifyModifying(index);
    field = value;
    transaction.commit();
}

/// Raises "CannotCreateWithoutModel" unless the model is set and alive.
TAVRO_CLANG_API void requireModel(lattix::Model const& model);

/// A new element of the class X with its initial values, announced in a transaction of its
/// own.
template <class X> X createElement(lattix::Model const& model, boost::uuids::uuid const& id) {
    requireModel(model);
    lattix::Transaction transaction = model->beginTransaction(false);
    X made(new typename X::Impl(model, id));
    made->notifyCreated();
    transaction.commit();
    return made;
}

/// A child made from the wrapper's builder in the owner's model and stored by `store`, all
/// in one transaction of the owner's model.
template <class Child, class Store>
Child createInto(lattix::ModelElement::Impl& owner, BuilderWrapper<Child> wrapper,
                 boost::uuids::uuid const& id, Store store) {
    wrapper.builder().setModel(owner.getModel());
    lattix::Transaction transaction = openTransaction(owner);
    Child child(wrapper.builder().create(id));
    store(child);
    transaction.commit();
    return child;
}

} // namespace tavro::internal::clang::model
