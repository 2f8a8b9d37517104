/*
 * Implements a model element type whose state lives entirely in the lattix base class. The handle
 * wraps a pointer to an Impl, and the Impl's slots pass their calls to lattix::ModelElement::Impl,
 * adding little beyond the right meta class. Changes and Storage objects are created here so that
 * change tracking uses this class's own nested types. The builder part turns down whatever it is
 * offered, which leaves the property to whoever asked.
 */
#include "tavro/internal/clang/Analysis.hpp"

#include "tavro/internal/clang/model/ElementSupport.hpp"

#include <atomic>

namespace tavro::internal::clang {

using model::MetaPackage;

// No own properties: every property goes to the base. No create and no builder: the
// subclasses make the elements and join the builder part below to theirs.

// --- Handle --------------------------------------------------------------------------------

Analysis::Analysis(Impl* impl) : lattix::ModelElement(impl) {}

lattix::meta::Class const& Analysis::metaClass() {
    return MetaPackage::getInstance()->tavro_internal_clang_Analysis;
}

// The address of the static is the identity and its value means nothing. Another class has its own
// static and so another address, which is why the pointer must be compared, not the byte behind
// it.
void const* Analysis::Uuid() {
    static char const tag = 0;
    return &tag;
}

// --- Impl: construction --------------------------------------------------------------------

Analysis::Impl::Impl(lattix::Model const& model, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(model, id) {}

Analysis::Impl::Impl(BuilderImpl& builder, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(builder.builder(), id) {}

// The handle takes a non-const Impl, hence the cast. A const method can therefore hand out a
// handle through which the element can be changed.
Analysis Analysis::Impl::This() const {
    return Analysis(const_cast<Impl*>(this));
}

void Analysis::Impl::cascadeCreation(BuilderImpl&) {}

// --- Impl: virtual slots -------------------------------------------------------------------
// Without own properties every slot only forwards to the base; each is still defined
// here so that every class has the same slots in the same order.

Analysis::Impl::~Impl() {
    // This body runs before the base destructor, so the mark is already in place while the base
    // part is torn down.
    m_refCount.store(REFCOUNT_DELETING);
    // Keeps the store above ordered before the memory accesses of the teardown that follows.
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

lattix::meta::Class const& Analysis::Impl::getMetaClass() const {
    return Analysis::metaClass();
}

bool Analysis::Impl::hasPropertyValue(P property, Tag tag) const {
    // The qualified name matters here and in the slots below: an unqualified call would dispatch
    // back to this override and recurse without end.
    return lattix::ModelElement::Impl::hasPropertyValue(property, tag);
}

lattix::Value Analysis::Impl::getPropertyValue(P property, Tag tag) const {
    return lattix::ModelElement::Impl::getPropertyValue(property, tag);
}

void Analysis::Impl::setPropertyValue(P property, V value, Tag tag) {
    lattix::ModelElement::Impl::setPropertyValue(property, value, tag);
}

void Analysis::Impl::doDestroy(bool a, bool b) {
    lattix::ModelElement::Impl::doDestroy(a, b);
}

void Analysis::Impl::inverseAdd(E element, P property) {
    lattix::ModelElement::Impl::inverseAdd(element, property);
}

void Analysis::Impl::inverseRemove(E element, P property) {
    lattix::ModelElement::Impl::inverseRemove(element, property);
}

bool Analysis::Impl::inverseContainsProxyTo(E element, P property) const {
    return lattix::ModelElement::Impl::inverseContainsProxyTo(element, property);
}

void Analysis::Impl::disassociateIncoming() {}

void Analysis::Impl::convertReferencesToProxies(bool, boost::optional<lattix::ProxyId>&) {}

// There are no own collections to empty, and the base version is not called from here.
void Analysis::Impl::basicDisassociateAll() {}

lattix::ModelElement::Impl::Changes* Analysis::Impl::createChanges() const {
    // getMetaClass() is a virtual call, so an object of a subclass passes the meta class of that
    // subclass.
    return new Changes(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT);
}

lattix::ModelElement::Impl::Storage* Analysis::Impl::createStorage() const {
    return new Storage(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT + 1);
}

void Analysis::Impl::copyValue(lattix::ModelElement::Impl::Storage* storage,
                               unsigned long index) const {
    lattix::ModelElement::Impl::copyValue(storage, index);
}

// Nothing is restored at this level, so no model handle is held during the call as it is in
// classes that write values back.
void Analysis::Impl::copyStateFromStorage(lattix::ModelElement::Impl::Storage* storage) {
    lattix::ModelElement::Impl::copyStateFromStorage(storage);
}

// --- Storage -------------------------------------------------------------------------------

Analysis::Impl::Storage::Storage(boost::uuids::uuid const& id, lattix::Model const& model,
                                 lattix::meta::Class const& metaClass, unsigned long count)
    : lattix::ModelElement::Impl::Storage(id, model, metaClass, count) {}

Analysis::Impl::Storage::~Storage() = default;

bool Analysis::Impl::Storage::revertUnchanged(lattix::ModelElement::Impl* element) {
    return lattix::ModelElement::Impl::Storage::revertUnchanged(element);
}

lattix::Value Analysis::Impl::Storage::getOldValue(P property, Tag tag) const {
    return lattix::ModelElement::Impl::Storage::getOldValue(property, tag);
}

// --- Builders ------------------------------------------------------------------------------

Analysis::Impl::BuilderImpl::~BuilderImpl() = default;

unsigned long Analysis::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const&,
                                                      lattix::Value const&) {
    return model::NOT_SERVED;
}

// The child builder comes by reference and is not moved from, so after NOT_SERVED the caller still
// owns it and can offer it elsewhere.
unsigned long
Analysis::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const&,
                                        std::unique_ptr<lattix::ModelElement::Builder>&) {
    return model::NOT_SERVED;
}

// --- Constrainables ------------------------------------------------------------------------

Analysis::Constrainables::Constrainables(lattix::query::AbstractQuery& query,
                                         lattix::meta::Class const& metaClass,
                                         lattix::query::SearchClassMatchMode mode)
    : lattix::ModelElement::Constrainables(query, metaClass, mode) {}

// Unpacks the pair and fills in this class's meta class. The pair holds a reference, so the
// constraints apply to the caller's query and not to a copy.
Analysis::Constrainables::Constrainables(
    std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
        queryAndMode)
    : Constrainables(queryAndMode.first, Analysis::metaClass(), queryAndMode.second) {}

} // namespace tavro::internal::clang
