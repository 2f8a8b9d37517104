/*
 * Implements a concrete model element that carries no data beyond what the lattix base class
 * keeps. An element comes into being through create or through a Builder, and both end in an Impl
 * constructor that hands the model or builder and the id to the base. After that the slots pass
 * property access, destruction and restoring to the base, while the meta class, Changes and
 * Storage come from here. Offers made to the builder part are answered with NOT_SERVED.
 */
#include "tavro/internal/clang/CodeFormat.hpp"

#include "tavro/internal/clang/model/ElementSupport.hpp"

#include <atomic>

namespace tavro::internal::clang {

using model::MetaPackage;

// No own properties: every property goes to the base.

// --- Handle --------------------------------------------------------------------------------

CodeFormat::CodeFormat(Impl* impl) : lattix::ModelElement(impl) {}

// The reference points into the meta package singleton, so the caller does not own it.
lattix::meta::Class const& CodeFormat::metaClass() {
    return MetaPackage::getInstance()->tavro_internal_clang_CodeFormat;
}

// Identity by address: the static belongs to this function, so its address differs from the one
// another class returns. The stored 0 carries no information.
void const* CodeFormat::Uuid() {
    static char const tag = 0;
    return &tag;
}

CodeFormat CodeFormat::create(lattix::Model const& model, boost::uuids::uuid const& id) {
    return model::createElement<CodeFormat>(model, id);
}

// --- Impl: construction --------------------------------------------------------------------

CodeFormat::Impl::Impl(lattix::Model const& model, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(model, id) {}

CodeFormat::Impl::Impl(BuilderImpl& builder, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(builder.builder(), id) {}

// Drops const because the handle's constructor takes a plain Impl pointer. The handle refers to
// this same object, not to a copy.
CodeFormat CodeFormat::Impl::This() const {
    return CodeFormat(const_cast<Impl*>(this));
}

// With no own properties there are no child builders at this level to turn into elements.
void CodeFormat::Impl::cascadeCreation(BuilderImpl&) {}

// --- Impl: virtual slots -------------------------------------------------------------------
// Without own properties every slot only forwards to the base; each is still defined
// here so that every class has the same slots in the same order.

CodeFormat::Impl::~Impl() {
    // Set in the destructor body, which runs ahead of the base destructor, so code that looks at
    // the count during the teardown finds the mark.
    m_refCount.store(REFCOUNT_DELETING);
    // A full fence, so that the mark is not reordered with the reads and writes of the base
    // teardown.
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

lattix::meta::Class const& CodeFormat::Impl::getMetaClass() const {
    return CodeFormat::metaClass();
}

bool CodeFormat::Impl::hasPropertyValue(P property, Tag tag) const {
    // Naming the base class turns off virtual dispatch. Without it this slot, like those below
    // that forward the same way, would call itself.
    return lattix::ModelElement::Impl::hasPropertyValue(property, tag);
}

lattix::Value CodeFormat::Impl::getPropertyValue(P property, Tag tag) const {
    return lattix::ModelElement::Impl::getPropertyValue(property, tag);
}

void CodeFormat::Impl::setPropertyValue(P property, V value, Tag tag) {
    lattix::ModelElement::Impl::setPropertyValue(property, value, tag);
}

void CodeFormat::Impl::doDestroy(bool a, bool b) {
    lattix::ModelElement::Impl::doDestroy(a, b);
}

void CodeFormat::Impl::inverseAdd(E element, P property) {
    lattix::ModelElement::Impl::inverseAdd(element, property);
}

void CodeFormat::Impl::inverseRemove(E element, P property) {
    lattix::ModelElement::Impl::inverseRemove(element, property);
}

bool CodeFormat::Impl::inverseContainsProxyTo(E element, P property) const {
    return lattix::ModelElement::Impl::inverseContainsProxyTo(element, property);
}

void CodeFormat::Impl::disassociateIncoming() {}

// Both arguments are ignored, so the optional proxy id keeps the content the caller gave it.
void CodeFormat::Impl::convertReferencesToProxies(bool, boost::optional<lattix::ProxyId>&) {}

void CodeFormat::Impl::basicDisassociateAll() {}

lattix::ModelElement::Impl::Changes* CodeFormat::Impl::createChanges() const {
    return new Changes(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT);
}

// The count is one higher than the one createChanges passes. Keep the two apart when changing
// either.
lattix::ModelElement::Impl::Storage* CodeFormat::Impl::createStorage() const {
    return new Storage(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT + 1);
}

void CodeFormat::Impl::copyValue(lattix::ModelElement::Impl::Storage* storage,
                                 unsigned long index) const {
    lattix::ModelElement::Impl::copyValue(storage, index);
}

// No field is written back here, so this override needs no model handle of its own to span the
// call.
void CodeFormat::Impl::copyStateFromStorage(lattix::ModelElement::Impl::Storage* storage) {
    lattix::ModelElement::Impl::copyStateFromStorage(storage);
}

// --- Storage -------------------------------------------------------------------------------

CodeFormat::Impl::Storage::Storage(boost::uuids::uuid const& id, lattix::Model const& model,
                                   lattix::meta::Class const& metaClass, unsigned long count)
    : lattix::ModelElement::Impl::Storage(id, model, metaClass, count) {}

CodeFormat::Impl::Storage::~Storage() = default;

bool CodeFormat::Impl::Storage::revertUnchanged(lattix::ModelElement::Impl* element) {
    return lattix::ModelElement::Impl::Storage::revertUnchanged(element);
}

lattix::Value CodeFormat::Impl::Storage::getOldValue(P property, Tag tag) const {
    return lattix::ModelElement::Impl::Storage::getOldValue(property, tag);
}

// --- Builders ------------------------------------------------------------------------------

CodeFormat::Impl::BuilderImpl::~BuilderImpl() = default;

// NOT_SERVED stands where a class with own properties returns the index of the one it has taken.
unsigned long CodeFormat::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const&,
                                                        lattix::Value const&) {
    return model::NOT_SERVED;
}

// The reference to the unique_ptr is left alone, so a refused child builder stays with the caller.
unsigned long
CodeFormat::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const&,
                                          std::unique_ptr<lattix::ModelElement::Builder>&) {
    return model::NOT_SERVED;
}

CodeFormat::Builder::Builder(lattix::Model const& model) : BuilderBase(model) {}

CodeFormat::Builder::Builder() = default;

// Names the class this builder makes. It has to agree with CodeFormat::Impl::getMetaClass, and
// both get there by asking CodeFormat::metaClass.
lattix::meta::Class const& CodeFormat::Builder::getMetaClass() const {
    return CodeFormat::metaClass();
}

// --- Constrainables ------------------------------------------------------------------------

CodeFormat::Constrainables::Constrainables(lattix::query::AbstractQuery& query,
                                           lattix::meta::Class const& metaClass,
                                           lattix::query::SearchClassMatchMode mode)
    : lattix::ModelElement::Constrainables(query, metaClass, mode) {}

// Convenience form for a query and match mode that travel together. It delegates to the
// constructor above with this class's meta class, and the query stays the caller's object because
// the pair holds a reference.
CodeFormat::Constrainables::Constrainables(
    std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
        queryAndMode)
    : Constrainables(queryAndMode.first, CodeFormat::metaClass(), queryAndMode.second) {}

} // namespace tavro::internal::clang
