#include "tavro/internal/clang/Utils.hpp"

#include "tavro/internal/clang/model/ElementSupport.hpp"

#include <atomic>

namespace tavro::internal::clang {

using model::MetaPackage;

// No own properties: every property goes to the base.

// --- Handle --------------------------------------------------------------------------------

Utils::Utils(Impl* impl) : lattix::ModelElement(impl) {}

// Impl::getMetaClass(), Builder::getMetaClass() and the pair constructor of Constrainables all
// come through here, so they cannot disagree about the type.
lattix::meta::Class const& Utils::metaClass() {
    return MetaPackage::getInstance()->tavro_internal_clang_Utils;
}

void const* Utils::Uuid() {
    // Only the address matters, never the value: a static object has one fixed address for the
    // whole run, which makes it usable as a type identity.
    static char const tag = 0;
    return &tag;
}

Utils Utils::create(lattix::Model const& model, boost::uuids::uuid const& id) {
    return model::createElement<Utils>(model, id);
}

// --- Impl: construction --------------------------------------------------------------------

Utils::Impl::Impl(lattix::Model const& model, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(model, id) {}

Utils::Impl::Impl(BuilderImpl& builder, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(builder.builder(), id) {}

Utils Utils::Impl::This() const {
    return Utils(const_cast<Impl*>(this));
}

void Utils::Impl::cascadeCreation(BuilderImpl&) {}

// --- Impl: virtual slots -------------------------------------------------------------------
// Without own properties every slot only forwards to the base; each is still defined
// here so that every class has the same slots in the same order.

Utils::Impl::~Impl() {
    // This body runs before the base destructor, so the count already holds the deleting mark
    // while the base part is torn down. The fence keeps later memory operations from being ordered
    // ahead of the store.
    m_refCount.store(REFCOUNT_DELETING);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

lattix::meta::Class const& Utils::Impl::getMetaClass() const {
    return Utils::metaClass();
}

// A property declared on this type would have to be answered here before the call to the base, and
// likewise in the getter and setter below.
bool Utils::Impl::hasPropertyValue(P property, Tag tag) const {
    return lattix::ModelElement::Impl::hasPropertyValue(property, tag);
}

lattix::Value Utils::Impl::getPropertyValue(P property, Tag tag) const {
    return lattix::ModelElement::Impl::getPropertyValue(property, tag);
}

void Utils::Impl::setPropertyValue(P property, V value, Tag tag) {
    lattix::ModelElement::Impl::setPropertyValue(property, value, tag);
}

void Utils::Impl::doDestroy(bool a, bool b) {
    lattix::ModelElement::Impl::doDestroy(a, b);
}

void Utils::Impl::inverseAdd(E element, P property) {
    lattix::ModelElement::Impl::inverseAdd(element, property);
}

void Utils::Impl::inverseRemove(E element, P property) {
    lattix::ModelElement::Impl::inverseRemove(element, property);
}

bool Utils::Impl::inverseContainsProxyTo(E element, P property) const {
    return lattix::ModelElement::Impl::inverseContainsProxyTo(element, property);
}

// Unlike the forwarding slots above, this one and the next two do nothing and do not call the base
// either.
void Utils::Impl::disassociateIncoming() {}

void Utils::Impl::convertReferencesToProxies(bool, boost::optional<lattix::ProxyId>&) {}

void Utils::Impl::basicDisassociateAll() {}

lattix::ModelElement::Impl::Changes* Utils::Impl::createChanges() const {
    // Each call allocates a new object and hands it out as a raw pointer, so releasing it is up to
    // the receiver.
    return new Changes(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT);
}

lattix::ModelElement::Impl::Storage* Utils::Impl::createStorage() const {
    // The storage gets one slot more than the Changes object above; keep that difference if the
    // property count changes.
    return new Storage(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT + 1);
}

void Utils::Impl::copyValue(lattix::ModelElement::Impl::Storage* storage,
                            unsigned long index) const {
    lattix::ModelElement::Impl::copyValue(storage, index);
}

void Utils::Impl::copyStateFromStorage(lattix::ModelElement::Impl::Storage* storage) {
    lattix::ModelElement::Impl::copyStateFromStorage(storage);
}

// --- Storage -------------------------------------------------------------------------------

Utils::Impl::Storage::Storage(boost::uuids::uuid const& id, lattix::Model const& model,
                              lattix::meta::Class const& metaClass, unsigned long count)
    : lattix::ModelElement::Impl::Storage(id, model, metaClass, count) {}

Utils::Impl::Storage::~Storage() = default;

bool Utils::Impl::Storage::revertUnchanged(lattix::ModelElement::Impl* element) {
    return lattix::ModelElement::Impl::Storage::revertUnchanged(element);
}

lattix::Value Utils::Impl::Storage::getOldValue(P property, Tag tag) const {
    return lattix::ModelElement::Impl::Storage::getOldValue(property, tag);
}

// --- Builders ------------------------------------------------------------------------------

Utils::Impl::BuilderImpl::~BuilderImpl() = default;

unsigned long Utils::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const&,
                                                   lattix::Value const&) {
    return model::NOT_SERVED;
}

unsigned long
Utils::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const&,
                                     std::unique_ptr<lattix::ModelElement::Builder>&) {
    return model::NOT_SERVED;
}

Utils::Builder::Builder(lattix::Model const& model) : BuilderBase(model) {}

Utils::Builder::Builder() = default;

lattix::meta::Class const& Utils::Builder::getMetaClass() const {
    return Utils::metaClass();
}

// --- Constrainables ------------------------------------------------------------------------

Utils::Constrainables::Constrainables(lattix::query::AbstractQuery& query,
                                      lattix::meta::Class const& metaClass,
                                      lattix::query::SearchClassMatchMode mode)
    : lattix::ModelElement::Constrainables(query, metaClass, mode) {}

// The pair holds a reference to the query, not a copy, so the query must still be alive here. The
// meta class is fixed to this type and the other constructor does the rest.
Utils::Constrainables::Constrainables(
    std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
        queryAndMode)
    : Constrainables(queryAndMode.first, Utils::metaClass(), queryAndMode.second) {}

} // namespace tavro::internal::clang
