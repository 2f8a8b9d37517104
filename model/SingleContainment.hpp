#pragma once

// What the element classes with single-valued containment share: the stored child handle
// read with proxy resolution, the replacement with containment upkeep, the boxing for
// reflection and old values, destruction of the child, and the child builders. Each
// property is a counted handle of the child class C held by the owner; an empty handle
// means unset.

#include "tavro/internal/clang/model/ElementSupport.hpp"

#include <lattix/Builder.hpp>
#include <lattix/Model.hpp>
#include <lattix/ModelElement.hpp>
#include <lattix/Value.hpp>
#include <lattix/meta/Handles.hpp>

#include <boost/uuid/nil_generator.hpp>

#include <memory>
#include <variant>

namespace tavro::internal::clang::model {

/// The error of a tooling output that holds the other analysis's alternative.
class TAVRO_CLANG_API UnexpectedIndex : public std::bad_variant_access {
public:
    UnexpectedIndex() noexcept = default;
    ~UnexpectedIndex() override;
    /// "Unexpected index".
    char const* what() const noexcept override;
};

/// Throws UnexpectedIndex unless the output holds alternative `index`.
template <class Variant> void requireAlternative(Variant const& output, std::size_t index) {
    if (output.index() != index)
        throw UnexpectedIndex();
}

/// The stored child, resolved once: a dead child is kept when it carries the owner's
/// keep-or-drop word and dropped otherwise; a proxy that the model resolves to a live
/// element of class C is replaced by it. Opens no transaction and announces nothing.
template <class C> C readChild(lattix::ModelElement::Impl const& owner, C& field) {
    if (!field.getImpl())
        return C();
    if (!field) {
        if (field.getImpl()->getKeepDropWord() == owner.getKeepDropWord())
            return field;
        field = C();
        return C();
    }
    if (field->isProxy()) {
        lattix::Model const model = owner.getModel();
        if (model) {
            lattix::ModelElement const resolved =
                model->resolveProxy(const_cast<lattix::ModelElement::Impl*>(&owner), field);
            // An element of another class is no usable resolution: the proxy stays.
            if (resolved && !resolved->isProxy() &&
                resolved->getMetaClass()->conformsTo(C::metaClass()))
                field = C(resolved);
        }
    }
    return field;
}

/// Replaces the child in the one step order: refuse a proxy owner, skip the current child,
/// check the model, then in a transaction announce, uncontain the old child, store and
/// contain the new one.
template <class C>
void assignChild(lattix::ModelElement::Impl& owner, unsigned long index,
                 lattix::meta::Property const& property, C& field, C const& child) {
    refuseProxy(owner);
    if (readChild(owner, field).getImpl() == child.getImpl())
        return;
    owner.checkCompatibleModel(child, property);
    lattix::Transaction transaction = openTransaction(owner);
    owner.notifyModifying(index);
    if (field)
        owner._basicSetUncontained(field);
    field = child;
    if (child)
        owner._setContainedByThis(child, property);
    transaction.commit();
}

/// The child as a single Value: typed by the child's own class when it is valid, else by
/// the property's type; the payload a counted copy of the handle.
template <class C> lattix::Value boxChild(lattix::meta::Property const& property, C const& child) {
    lattix::meta::Type const type =
        child ? lattix::meta::Type(child->getMetaClass()) : property->getType();
    return values::makeSingle(type, child);
}

/// The reflective write: the value check first; under a tag that does not resolve, a stored
/// proxy is dropped unannounced before a real element replaces it.
template <class C>
void assignChildValue(lattix::ModelElement::Impl& owner, unsigned long index,
                      lattix::meta::Property const& property, C& field, lattix::Value const& value,
                      lattix::ModelElement::Impl::ReflectionPrivateTag const& tag) {
    C const child = value.getValue<C>();
    if (!resolvesProxies(tag) && child && !child->isProxy() && field && field->isProxy())
        field = C();
    assignChild(owner, index, property, field, child);
}

/// Destroys a valid child (a proxy included) and empties the property, announced.
template <class C>
void destroyChild(lattix::ModelElement::Impl& owner, unsigned long index, C& field, bool a,
                  bool b) {
    if (!field)
        return;
    owner.notifyModifying(index);
    C const child = field; // held while it is destroyed
    child->destroyRecursively(a, false, b);
    field = C();
}

/// Whether a child builder may be stored for the property: set, and of a class that
/// conforms to the property's type.
inline bool acceptsChildBuilder(lattix::meta::Property const& property,
                                std::unique_ptr<lattix::ModelElement::Builder> const& child) {
    return child && child->getMetaClass()->conformsTo(property->getType());
}

/// The element a held child builder makes with the nil identity, registered with the
/// active orchestrator of the owner's builder; empty without a child builder.
template <class C>
C makeFromChildBuilder(lattix::ModelElement::Builder& owner,
                       std::unique_ptr<lattix::ModelElement::Builder> const& child) {
    if (!child)
        return C();
    if (lattix::ModelElement::Builder::Orchestrator* const orchestrator =
            owner.activeOrchestrator())
        orchestrator->addBuilder(*child);
    return C(child->create(boost::uuids::nil_uuid()));
}

} // namespace tavro::internal::clang::model
