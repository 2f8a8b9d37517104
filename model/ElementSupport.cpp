/*
 * Carries the non-template steps the element units go through when they change, box or destroy
 * state. A change has its element checked by refuseProxy, then runs inside the transaction from
 * openTransaction, which the caller must commit. Failures are raised through the framework's
 * reportException. The boxing functions take the value's type from the property, so the caller
 * must pass the property the value belongs to.
 */
#include "tavro/internal/clang/model/ElementSupport.hpp"
#include "tavro/internal/clang/model/LiveHandle.hpp"

#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"

namespace tavro::internal::clang::model {

void raiseInvalidHandle() {
    lattix::reportException(lattix::messages::InvalidHandle());
}

void refuseProxy(lattix::ModelElement::Impl const& element) {
    if (element.isProxy())
        lattix::reportException(lattix::messages::CannotModifyProxy());
}

lattix::Transaction openTransaction(lattix::ModelElement::Impl const& element) {
    lattix::Model const model = element.getModel();
    // An element whose creation was undone, or of a model that ended, names no model.
    if (!model)
        raiseInvalidHandle();
    return model->beginTransaction(false);
}

void requireModel(lattix::Model const& model) {
    if (!model)
        lattix::reportException(lattix::messages::CannotCreateWithoutModel());
}

// Tags are told apart by address, not by content: only these two framework objects switch
// resolving off, and a copy of either would count as a tag that resolves.
bool resolvesProxies(lattix::ModelElement::Impl::ReflectionPrivateTag const& tag) {
    return &tag != &lattix::ModelElement::Impl::IN_MEMORY_ONLY &&
           &tag != &lattix::ModelElement::Impl::NO_PROXY_RESOLVE;
}

lattix::Value boxString(lattix::meta::Property const& property, std::u16string const& text) {
    return values::makeSingle(property->getType(), text);
}

lattix::Value boxNumber(lattix::meta::Property const& property, unsigned long number) {
    return values::makeSingle(property->getType(), number);
}

lattix::Value boxOptional(lattix::meta::Property const& property,
                          boost::optional<std::u16string> const& text) {
    if (text)
        return boxString(property, *text);
    if (property->getLower() != 0)
        lattix::reportException(lattix::messages::InvalidValue());
    return values::makeEmpty(property->getType());
}

lattix::Value referTo(lattix::meta::Property const& property,
                      lattix::AbstractOwnedCollection* collection) {
    lattix::Value value{lattix::ValueMeta(property)};
    value.payload = collection;
    return value;
}

void destroyContained(lattix::ModelElement::Impl& owner, lattix::ReferenceCollection* collection,
                      bool a, bool b) {
    for (lattix::ModelElement const& entry : collection->getAllValuesAndProxies()) {
        // The test for an empty entry comes first, because isProxy is reached through the handle.
        if (entry.getImpl() && !entry->isProxy())
            entry->destroyRecursively(a, false, b);
    }
    // Runs after the loop, since the loop takes its entries from this same collection.
    owner._basicClear(collection);
}

boost::optional<std::u16string> readOptional(lattix::Value const& value) {
    if (value.kind == lattix::ValueMeta::KIND_SINGLE)
        return value.getValue<std::u16string>();
    return value.getValue<boost::optional<std::u16string>>();
}

} // namespace tavro::internal::clang::model
