#include "tavro/internal/clang/LinksInput.hpp"

#include "tavro/internal/clang/model/ElementSupport.hpp"

#include <atomic>

namespace tavro::internal::clang {

namespace {

using model::MetaPackage;

/// The own properties in index order.
constexpr model::PropertyMember PROPERTIES[] = {
    &MetaPackage::tavro_internal_clang_LinksInput_TraceLinkSupport,
    &MetaPackage::tavro_internal_clang_LinksInput_AllowedFiles,
};
static_assert(std::size(PROPERTIES) == LinksInput::Impl::PROPERTY_COUNT);

unsigned long indexOf(lattix::meta::Property const& property) {
    return model::ownIndex(property, PROPERTIES);
}

lattix::meta::Property const& propertyAt(unsigned long index) {
    return model::ownProperty(index, PROPERTIES);
}

/// The list of the element (owner set) or of a saved copy (no owner).
std::unique_ptr<LinksInput::Impl::AllowedFilesCollection>
makeAllowedFiles(lattix::ModelElement::Impl* owner) {
    return std::make_unique<LinksInput::Impl::AllowedFilesCollection>(
        lattix::ModelElement::CollectionPrivateTag(), owner,
        propertyAt(LinksInput::Impl::ALLOWED_FILES).getImpl());
}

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
    static Attribute<TraceLinkSupport, false> constrainable({},
                                                            propertyAt(Impl::TRACE_LINK_SUPPORT));
    return constrainable;
}

// --- Impl: construction --------------------------------------------------------------------

LinksInput::Impl::Impl(lattix::Model const& model, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(model, id), m_AllowedFiles(makeAllowedFiles(this)) {}

LinksInput::Impl::Impl(BuilderImpl& builder, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(builder.builder(), id),
      m_TraceLinkSupport(builder.getTraceLinkSupport()), m_AllowedFiles(makeAllowedFiles(this)) {
    if (builder.isSet(ALLOWED_FILES)) {
        m_AllowedFiles->reserve(builder.getAllowedFiles().size());
        for (std::u16string const& allowedFile : builder.getAllowedFiles())
            m_AllowedFiles->push_back(allowedFile);
    }
}

LinksInput LinksInput::Impl::This() const {
    return LinksInput(const_cast<Impl*>(this));
}

// --- Impl: typed accessors -----------------------------------------------------------------

void LinksInput::Impl::setTraceLinkSupport(TraceLinkSupport const& traceLinkSupport) {
    model::assignProperty(*this, TRACE_LINK_SUPPORT, m_TraceLinkSupport, traceLinkSupport);
}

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
    if (ElementImpl::m_callback)
        ElementImpl::m_callback(this, m_AllowedFiles.get());
    lattix::ModelElement::Impl::invalidate();
}

bool LinksInput::Impl::hasPropertyValue(P property, Tag tag) const {
    switch (indexOf(property)) {
    case TRACE_LINK_SUPPORT:
        return true;
    case ALLOWED_FILES:
        return hasAllowedFiles();
    default:
        return lattix::ModelElement::Impl::hasPropertyValue(property, tag);
    }
}

lattix::Value LinksInput::Impl::getPropertyValue(P property, Tag tag) const {
    switch (indexOf(property)) {
    case TRACE_LINK_SUPPORT:
        return model::boxEnum(property, m_TraceLinkSupport);
    case ALLOWED_FILES:
        return model::referTo(property, m_AllowedFiles.get());
    default:
        return lattix::ModelElement::Impl::getPropertyValue(property, tag);
    }
}

void LinksInput::Impl::setPropertyValue(P property, V value, Tag tag) {
    switch (indexOf(property)) {
    case TRACE_LINK_SUPPORT:
        setTraceLinkSupport(values::readEnumCell<TraceLinkSupport>(value));
        return;
    default:
        // The list is never replaced.
        lattix::ModelElement::Impl::setPropertyValue(property, value, tag);
    }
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
    auto* const saved = static_cast<Storage*>(storage);
    switch (index) {
    case TRACE_LINK_SUPPORT:
        saved->m_TraceLinkSupport = m_TraceLinkSupport;
        return;
    case ALLOWED_FILES:
        // An empty list saves nothing; a list saved earlier stays.
        if (hasAllowedFiles()) {
            auto copy = makeAllowedFiles(nullptr);
            copy->copyValues(*m_AllowedFiles);
            saved->m_AllowedFiles = std::move(copy);
        }
        return;
    default:
        lattix::ModelElement::Impl::copyValue(storage, index);
    }
}

void LinksInput::Impl::copyStateFromStorage(lattix::ModelElement::Impl::Storage* storage) {
    // Held for the whole restore, as in every class that restores values: emptying and
    // refilling a collection or map reaches the model's change log through this element.
    lattix::Model const keep = getModel();
    auto* const saved = static_cast<Storage*>(storage);
    if (saved->changed(TRACE_LINK_SUPPORT))
        m_TraceLinkSupport = saved->m_TraceLinkSupport;
    if (saved->changed(ALLOWED_FILES) && m_AllowedFiles) {
        m_AllowedFiles->clear();
        if (saved->m_AllowedFiles)
            m_AllowedFiles->copyValues(*saved->m_AllowedFiles);
    }
    lattix::ModelElement::Impl::copyStateFromStorage(storage);
}

lattix::meta::Property LinksInput::Impl::getPropertyByIndex(unsigned long index) const {
    if (index >= 1 && index <= PROPERTY_COUNT)
        return propertyAt(index);
    return lattix::ModelElement::Impl::getPropertyByIndex(index);
}

// --- Storage -------------------------------------------------------------------------------

LinksInput::Impl::Storage::Storage(boost::uuids::uuid const& id, lattix::Model const& model,
                                   lattix::meta::Class const& metaClass, unsigned long count)
    : lattix::ModelElement::Impl::Storage(id, model, metaClass, count) {}

LinksInput::Impl::Storage::~Storage() = default;

bool LinksInput::Impl::Storage::changed(unsigned long index) const {
    auto& bits = const_cast<Storage*>(this)->changedBits();
    return index < bits.size() && bits.test(index);
}

bool LinksInput::Impl::Storage::revertUnchanged(lattix::ModelElement::Impl* element) {
    auto const* const current = static_cast<LinksInput::Impl const*>(element);
    if (changed(TRACE_LINK_SUPPORT) && m_TraceLinkSupport == current->m_TraceLinkSupport)
        changedBits().reset(TRACE_LINK_SUPPORT);
    // A saved list is never compared.
    if (changed(ALLOWED_FILES) && !m_AllowedFiles && !current->hasAllowedFiles())
        changedBits().reset(ALLOWED_FILES);
    return lattix::ModelElement::Impl::Storage::revertUnchanged(element);
}

lattix::Value LinksInput::Impl::Storage::getOldValue(P property, Tag tag) const {
    unsigned long const index = indexOf(property);
    if (index != 0 && changed(index)) {
        switch (index) {
        case TRACE_LINK_SUPPORT:
            return model::boxEnum(property, m_TraceLinkSupport);
        case ALLOWED_FILES:
            if (!m_AllowedFiles)
                m_AllowedFiles = makeAllowedFiles(nullptr);
            return model::referTo(property, m_AllowedFiles.get());
        }
    }
    return lattix::ModelElement::Impl::Storage::getOldValue(property, tag);
}

// --- Builders ------------------------------------------------------------------------------

LinksInput::Impl::BuilderImpl::~BuilderImpl() = default;

bool LinksInput::Impl::BuilderImpl::isSet(unsigned long index) const {
    auto& bits = m_builder.setBits();
    return index < bits.size() && bits.test(index);
}

TraceLinkSupport LinksInput::Impl::BuilderImpl::getTraceLinkSupport() const {
    return isSet(TRACE_LINK_SUPPORT) ? m_TraceLinkSupport : TraceLinkSupport::INCLUDE_TRACE_LINKS;
}

void LinksInput::Impl::BuilderImpl::doAddAllowedFiles(std::u16string const& allowedFile) {
    m_AllowedFiles.push_back(allowedFile);
}

void LinksInput::Impl::BuilderImpl::doAddAllowedFiles(
    std::initializer_list<std::u16string> allowedFiles) {
    m_AllowedFiles.reserve(m_AllowedFiles.size() + allowedFiles.size());
    m_AllowedFiles.insert(m_AllowedFiles.end(), allowedFiles.begin(), allowedFiles.end());
}

unsigned long LinksInput::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const& property,
                                                        lattix::Value const& value) {
    switch (indexOf(property)) {
    case TRACE_LINK_SUPPORT:
        doSetTraceLinkSupport(values::readEnumCell<TraceLinkSupport>(value));
        return TRACE_LINK_SUPPORT;
    case ALLOWED_FILES:
        doAddAllowedFiles(value.getValue<std::u16string>());
        return ALLOWED_FILES;
    default:
        return model::NOT_SERVED;
    }
}

unsigned long
LinksInput::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const&,
                                          std::unique_ptr<lattix::ModelElement::Builder>&) {
    return model::NOT_SERVED;
}

LinksInput::Builder::Builder(lattix::Model const& model) : BuilderBase(model) {}

LinksInput::Builder::Builder() = default;

lattix::meta::Class const& LinksInput::Builder::getMetaClass() const {
    return LinksInput::metaClass();
}

LinksInput::Builder&
LinksInput::Builder::setTraceLinkSupport(TraceLinkSupport const& traceLinkSupport) {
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
                       propertyAt(Impl::TRACE_LINK_SUPPORT)) {}

LinksInput::Constrainables::Constrainables(
    std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
        queryAndMode)
    : Constrainables(queryAndMode.first, LinksInput::metaClass(), queryAndMode.second) {}

} // namespace tavro::internal::clang
