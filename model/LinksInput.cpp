/*
 * Implements a childless element that holds one plain setting and a list of texts. The Properties
 * specialisation pairs each property with the fields and functions of the live element, the saved
 * copy and the builder, and PropertyTable works from those rows instead of a switch in each
 * operation. The virtual slots with own work give the table this object, mostly with a lambda for
 * the base class's step. A builder collects values first and the constructor copies them in, so
 * the element has its values before it is announced.
 */
#include "tavro/internal/clang/LinksInput.hpp"

#include "tavro/internal/clang/model/PropertyTable.hpp"

#include <atomic>

namespace tavro::internal::clang {

namespace {

/// The list of the element (owner set) or of a saved copy (no owner).
LinksInput::Impl::AllowedFilesCollection makeAllowedFiles(lattix::ModelElement::Impl* owner,
                                                          lattix::meta::Property const& property) {
    return LinksInput::Impl::AllowedFilesCollection(lattix::ModelElement::CollectionPrivateTag(),
                                                    owner, property.getImpl());
}

} // namespace

/// The own properties in index order: as meta-package members, and as rows (index, field,
/// saved field, typed setter or collection maker, builder setter, builder getter).
template <> struct model::Properties<LinksInput> : model::RowNames<LinksInput> {
    // Position decides the index: the first entry is 1 and the second 2, which must agree with
    // TRACE_LINK_SUPPORT and ALLOWED_FILES in the rows below. Reordering only one of the two lists
    // would pair a property with the other one's field.
    static constexpr PropertyMember members[] = {
        &MetaPackage::tavro_internal_clang_LinksInput_TraceLinkSupport,
        &MetaPackage::tavro_internal_clang_LinksInput_AllowedFiles,
    };
    // The plain row has no builder getter, because the constructor from a builder reads
    // getTraceLinkSupport itself; the list row names getAllowedFiles. As doAddAllowedFiles is
    // overloaded, the parameter type that the row function expects picks the overload.
    static constexpr auto rows = std::make_tuple(
        value<LinksInput>(I::TRACE_LINK_SUPPORT, &I::m_TraceLinkSupport, &S::m_TraceLinkSupport,
                          &I::setTraceLinkSupport, &B::doSetTraceLinkSupport),
        values<LinksInput>(I::ALLOWED_FILES, &I::m_AllowedFiles, &S::m_AllowedFiles,
                           &makeAllowedFiles, &B::doAddAllowedFiles, &B::getAllowedFiles));
};

namespace {

using model::MetaPackage;
using Table = model::PropertyTable<LinksInput>;
// Evaluated during compilation. The Properties specialisation has to stand before this first use
// of Table, since C++ requires a specialisation to be declared before anything would instantiate
// the template for the same arguments.
static_assert(Table::checked());

} // namespace

// --- Handle --------------------------------------------------------------------------------

LinksInput::LinksInput(Impl* impl) : lattix::ModelElement(impl) {}

lattix::meta::Class const& LinksInput::metaClass() {
    return MetaPackage::getInstance()->tavro_internal_clang_LinksInput;
}

void const* LinksInput::Uuid() {
    static char const tag = 0;
    return &tag;
}

LinksInput LinksInput::create(lattix::Model const& model, boost::uuids::uuid const& id) {
    return model::createElement<LinksInput>(model, id);
}

LinksInput::Attribute<TraceLinkSupport, false>& LinksInput::traceLinkSupport() {
    static Attribute<TraceLinkSupport, false> constrainable(
        {}, Table::propertyAt(Impl::TRACE_LINK_SUPPORT));
    return constrainable;
}

// --- Impl: construction --------------------------------------------------------------------

LinksInput::Impl::Impl(lattix::Model const& model, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(model, id),
      m_AllowedFiles(Table::makeCollection<ALLOWED_FILES>(this)) {}

LinksInput::Impl::Impl(BuilderImpl& builder, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(builder.builder(), id),
      m_TraceLinkSupport(builder.getTraceLinkSupport()),
      m_AllowedFiles(Table::makeCollection<ALLOWED_FILES>(this)) {
    // The list must already exist with this element as its owner, which is why it is made in the
    // initializer list and filled only here. The plain value needs no such step: it was
    // initialised directly, default included.
    Table::fillFromBuilder(*this, builder);
}

LinksInput LinksInput::Impl::This() const {
    return LinksInput(const_cast<Impl*>(this));
}

// --- Impl: typed accessors -----------------------------------------------------------------

void LinksInput::Impl::setTraceLinkSupport(TraceLinkSupport const& traceLinkSupport) {
    // assignProperty refuses a proxy before it compares, so even setting the current value on a
    // proxy is an error. On any other element an equal value returns early, with no transaction
    // and no notification.
    model::assignProperty(*this, TRACE_LINK_SUPPORT, m_TraceLinkSupport, traceLinkSupport);
}

// Nothing is left to cascade: there are no child elements, and the list was filled in the
// constructor, before notifyCreated.
void LinksInput::Impl::cascadeCreation(BuilderImpl&) {}

// --- Impl: virtual slots -------------------------------------------------------------------

LinksInput::Impl::~Impl() {
    // The list goes after this body.
    m_refCount.store(REFCOUNT_DELETING);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

lattix::meta::Class const& LinksInput::Impl::getMetaClass() const {
    return LinksInput::metaClass();
}

void LinksInput::Impl::invalidate() {
    Table::invalidate(*this);
    lattix::ModelElement::Impl::invalidate();
}

bool LinksInput::Impl::hasPropertyValue(P property, Tag tag) const {
    // The lambda is the base step: its qualified call skips virtual dispatch and reaches the
    // framework's version, where a plain call would come back to this override. It captures by
    // reference, so it is usable only while this call runs. The slots below follow the same
    // pattern.
    return Table::hasPropertyValue(*this, property, [&] {
        return lattix::ModelElement::Impl::hasPropertyValue(property, tag);
    });
}

lattix::Value LinksInput::Impl::getPropertyValue(P property, Tag tag) const {
    return Table::getPropertyValue(*this, property, tag, [&] {
        return lattix::ModelElement::Impl::getPropertyValue(property, tag);
    });
}

void LinksInput::Impl::setPropertyValue(P property, V value, Tag tag) {
    Table::setPropertyValue(*this, property, value, tag, [&] {
        lattix::ModelElement::Impl::setPropertyValue(property, value, tag);
    });
}

void LinksInput::Impl::doDestroy(bool a, bool b) {
    lattix::ModelElement::Impl::doDestroy(a, b);
}

void LinksInput::Impl::inverseAdd(E element, P property) {
    lattix::ModelElement::Impl::inverseAdd(element, property);
}

void LinksInput::Impl::inverseRemove(E element, P property) {
    lattix::ModelElement::Impl::inverseRemove(element, property);
}

bool LinksInput::Impl::inverseContainsProxyTo(E element, P property) const {
    return lattix::ModelElement::Impl::inverseContainsProxyTo(element, property);
}

void LinksInput::Impl::disassociateIncoming() {}

void LinksInput::Impl::convertReferencesToProxies(bool, boost::optional<lattix::ProxyId>&) {}

void LinksInput::Impl::basicDisassociateAll() {}

lattix::ModelElement::Impl::Changes* LinksInput::Impl::createChanges() const {
    return new Changes(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT);
}

lattix::ModelElement::Impl::Storage* LinksInput::Impl::createStorage() const {
    return new Storage(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT + 1);
}

void LinksInput::Impl::copyValue(lattix::ModelElement::Impl::Storage* storage,
                                 unsigned long index) const {
    Table::copyValue(*this, *static_cast<Storage*>(storage), index,
                     [&] { lattix::ModelElement::Impl::copyValue(storage, index); });
}

void LinksInput::Impl::copyStateFromStorage(lattix::ModelElement::Impl::Storage* storage) {
    // Held for the whole restore, as in every class that restores values: emptying and
    // refilling a collection or map reaches the model's change log through this element.
    lattix::Model const keep = getModel();
    // The own values go back before the base restores its part; keep has to stay in scope across
    // both calls.
    Table::copyStateFromStorage(*this, *static_cast<Storage*>(storage));
    lattix::ModelElement::Impl::copyStateFromStorage(storage);
}

lattix::meta::Property LinksInput::Impl::getPropertyByIndex(unsigned long index) const {
    return Table::getPropertyByIndex(
        index, [&] { return lattix::ModelElement::Impl::getPropertyByIndex(index); });
}

// --- Storage -------------------------------------------------------------------------------

LinksInput::Impl::Storage::Storage(boost::uuids::uuid const& id, lattix::Model const& model,
                                   lattix::meta::Class const& metaClass, unsigned long count)
    : lattix::ModelElement::Impl::Storage(id, model, metaClass, count) {}

LinksInput::Impl::Storage::~Storage() = default;

bool LinksInput::Impl::Storage::changed(unsigned long index) const {
    return model::changed(*this, index);
}

bool LinksInput::Impl::Storage::revertUnchanged(lattix::ModelElement::Impl* element) {
    Table::revertUnchanged(*this, *static_cast<LinksInput::Impl const*>(element));
    return lattix::ModelElement::Impl::Storage::revertUnchanged(element);
}

lattix::Value LinksInput::Impl::Storage::getOldValue(P property, Tag tag) const {
    return Table::getOldValue(*this, property, [&] {
        return lattix::ModelElement::Impl::Storage::getOldValue(property, tag);
    });
}

// --- Builders ------------------------------------------------------------------------------

LinksInput::Impl::BuilderImpl::~BuilderImpl() = default;

bool LinksInput::Impl::BuilderImpl::isSet(unsigned long index) const {
    return model::isSet(*this, index);
}

TraceLinkSupport LinksInput::Impl::BuilderImpl::getTraceLinkSupport() const {
    // The pending field is read only when its bit is set. A builder on which nothing was set
    // yields INCLUDE_TRACE_LINKS, and so would one whose value was stored without its bit.
    return isSet(TRACE_LINK_SUPPORT) ? m_TraceLinkSupport : TraceLinkSupport::INCLUDE_TRACE_LINKS;
}

void LinksInput::Impl::BuilderImpl::doAddAllowedFiles(std::u16string const& allowedFile) {
    // Appends without looking for duplicates, so adding the same text twice keeps two entries. No
    // bit is set here; on the generic path BuilderBase::setOrAdd sets it from the index that
    // doSetOrAdd returns.
    m_AllowedFiles.push_back(allowedFile);
}

void LinksInput::Impl::BuilderImpl::doAddAllowedFiles(
    std::initializer_list<std::u16string> allowedFiles) {
    // Reserving the sum lets the insert run without growing the vector again: with 2 texts held
    // and 3 given, room for 5 is reserved. An empty list leaves the pending texts as they are.
    m_AllowedFiles.reserve(m_AllowedFiles.size() + allowedFiles.size());
    m_AllowedFiles.insert(m_AllowedFiles.end(), allowedFiles.begin(), allowedFiles.end());
}

unsigned long LinksInput::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const& property,
                                                        lattix::Value const& value) {
    return Table::doSetOrAdd(*this, property, value);
}

unsigned long
LinksInput::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const&,
                                          std::unique_ptr<lattix::ModelElement::Builder>&) {
    // No property here takes a child builder, so BuilderBase passes the call on to the framework's
    // setOrAdd, with the child still owned by the caller.
    return model::NOT_SERVED;
}

LinksInput::Builder::Builder(lattix::Model const& model) : BuilderBase(model) {}

LinksInput::Builder::Builder() = default;

lattix::meta::Class const& LinksInput::Builder::getMetaClass() const {
    return LinksInput::metaClass();
}

LinksInput::Builder&
LinksInput::Builder::setTraceLinkSupport(TraceLinkSupport const& traceLinkSupport) {
    // Both steps are needed: without the bit, getTraceLinkSupport would ignore the stored value
    // and return its default.
    markSet(Impl::TRACE_LINK_SUPPORT);
    doSetTraceLinkSupport(traceLinkSupport);
    return *this;
}

// --- Constrainables ------------------------------------------------------------------------

LinksInput::Constrainables::Constrainables(lattix::query::AbstractQuery& query,
                                           lattix::meta::Class const& metaClass,
                                           lattix::query::SearchClassMatchMode mode)
    : lattix::ModelElement::Constrainables(query, metaClass, mode),
      traceLinkSupport(lattix::query::InstanceAttachment(*this),
                       Table::propertyAt(Impl::TRACE_LINK_SUPPORT)) {}

LinksInput::Constrainables::Constrainables(
    std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
        queryAndMode)
    : Constrainables(queryAndMode.first, LinksInput::metaClass(), queryAndMode.second) {}

} // namespace tavro::internal::clang
