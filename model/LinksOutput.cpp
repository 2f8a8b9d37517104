#include "tavro/internal/clang/LinksOutput.hpp"

#include "tavro/internal/clang/model/ElementSupport.hpp"

#include <atomic>

namespace tavro::internal::clang {

namespace {

using model::MetaPackage;

/// The own properties in index order.
constexpr model::PropertyMember PROPERTIES[] = {
    &MetaPackage::tavro_internal_clang_LinksOutput_Links,
    &MetaPackage::tavro_internal_clang_LinksOutput_Diags,
    &MetaPackage::tavro_internal_clang_LinksOutput_NumLinks,
    &MetaPackage::tavro_internal_clang_LinksOutput_NumDiags,
};
static_assert(std::size(PROPERTIES) == LinksOutput::Impl::PROPERTY_COUNT);

unsigned long indexOf(lattix::meta::Property const& property) {
    return model::ownIndex(property, PROPERTIES);
}

lattix::meta::Property const& propertyAt(unsigned long index) {
    return model::ownProperty(index, PROPERTIES);
}

} // namespace

// --- Handle --------------------------------------------------------------------------------

LinksOutput::LinksOutput(Impl* impl) : lattix::ModelElement(impl) {}

lattix::meta::Class const& LinksOutput::metaClass() {
    return MetaPackage::getInstance()->tavro_internal_clang_LinksOutput;
}

void const* LinksOutput::Uuid() {
    static char const tag = 0;
    return &tag;
}

LinksOutput LinksOutput::create(lattix::Model const& model, boost::uuids::uuid const& id) {
    return model::createElement<LinksOutput>(model, id);
}

LinksOutput::Attribute<std::u16string, false>& LinksOutput::links() {
    static Attribute<std::u16string, false> constrainable({}, propertyAt(Impl::LINKS));
    return constrainable;
}

LinksOutput::Attribute<std::u16string, false>& LinksOutput::diags() {
    static Attribute<std::u16string, false> constrainable({}, propertyAt(Impl::DIAGS));
    return constrainable;
}

LinksOutput::Attribute<unsigned long, false>& LinksOutput::numLinks() {
    static Attribute<unsigned long, false> constrainable({}, propertyAt(Impl::NUM_LINKS));
    return constrainable;
}

LinksOutput::Attribute<unsigned long, false>& LinksOutput::numDiags() {
    static Attribute<unsigned long, false> constrainable({}, propertyAt(Impl::NUM_DIAGS));
    return constrainable;
}

// --- Impl: construction --------------------------------------------------------------------

LinksOutput::Impl::Impl(lattix::Model const& model, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(model, id) {}

LinksOutput::Impl::Impl(BuilderImpl& builder, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(builder.builder(), id), m_Links(builder.getLinks()),
      m_Diags(builder.getDiags()), m_NumLinks(builder.getNumLinks()),
      m_NumDiags(builder.getNumDiags()) {}

LinksOutput LinksOutput::Impl::This() const {
    return LinksOutput(const_cast<Impl*>(this));
}

// --- Impl: typed setters -------------------------------------------------------------------

void LinksOutput::Impl::setLinks(std::u16string const& links) {
    model::assignProperty(*this, LINKS, m_Links, links);
}

void LinksOutput::Impl::setDiags(std::u16string const& diags) {
    model::assignProperty(*this, DIAGS, m_Diags, diags);
}

void LinksOutput::Impl::setNumLinks(unsigned long numLinks) {
    model::assignProperty(*this, NUM_LINKS, m_NumLinks, numLinks);
}

void LinksOutput::Impl::setNumDiags(unsigned long numDiags) {
    model::assignProperty(*this, NUM_DIAGS, m_NumDiags, numDiags);
}

void LinksOutput::Impl::cascadeCreation(BuilderImpl&) {}

// --- Impl: virtual slots -------------------------------------------------------------------

LinksOutput::Impl::~Impl() {
    m_refCount.store(REFCOUNT_DELETING);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

lattix::meta::Class const& LinksOutput::Impl::getMetaClass() const {
    return LinksOutput::metaClass();
}

bool LinksOutput::Impl::hasPropertyValue(P property, Tag tag) const {
    switch (indexOf(property)) {
    case LINKS:
    case DIAGS:
    case NUM_LINKS:
    case NUM_DIAGS:
        return true;
    default:
        return lattix::ModelElement::Impl::hasPropertyValue(property, tag);
    }
}

lattix::Value LinksOutput::Impl::getPropertyValue(P property, Tag tag) const {
    switch (indexOf(property)) {
    case LINKS:
        return model::boxString(property, m_Links);
    case DIAGS:
        return model::boxString(property, m_Diags);
    case NUM_LINKS:
        return model::boxNumber(property, m_NumLinks);
    case NUM_DIAGS:
        return model::boxNumber(property, m_NumDiags);
    default:
        return lattix::ModelElement::Impl::getPropertyValue(property, tag);
    }
}

void LinksOutput::Impl::setPropertyValue(P property, V value, Tag tag) {
    switch (indexOf(property)) {
    case LINKS:
        setLinks(value.getValue<std::u16string>());
        return;
    case DIAGS:
        setDiags(value.getValue<std::u16string>());
        return;
    case NUM_LINKS:
        setNumLinks(value.getValue<unsigned long>());
        return;
    case NUM_DIAGS:
        setNumDiags(value.getValue<unsigned long>());
        return;
    default:
        lattix::ModelElement::Impl::setPropertyValue(property, value, tag);
    }
}

void LinksOutput::Impl::doDestroy(bool a, bool b) {
    lattix::ModelElement::Impl::doDestroy(a, b);
}

void LinksOutput::Impl::inverseAdd(E element, P property) {
    lattix::ModelElement::Impl::inverseAdd(element, property);
}

void LinksOutput::Impl::inverseRemove(E element, P property) {
    lattix::ModelElement::Impl::inverseRemove(element, property);
}

bool LinksOutput::Impl::inverseContainsProxyTo(E element, P property) const {
    return lattix::ModelElement::Impl::inverseContainsProxyTo(element, property);
}

void LinksOutput::Impl::disassociateIncoming() {}

void LinksOutput::Impl::convertReferencesToProxies(bool, boost::optional<lattix::ProxyId>&) {}

void LinksOutput::Impl::basicDisassociateAll() {}

lattix::ModelElement::Impl::Changes* LinksOutput::Impl::createChanges() const {
    return new Changes(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT);
}

lattix::ModelElement::Impl::Storage* LinksOutput::Impl::createStorage() const {
    return new Storage(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT + 1);
}

void LinksOutput::Impl::copyValue(lattix::ModelElement::Impl::Storage* storage,
                                  unsigned long index) const {
    auto* const saved = static_cast<Storage*>(storage);
    switch (index) {
    case LINKS:
        saved->m_Links = m_Links;
        return;
    case DIAGS:
        saved->m_Diags = m_Diags;
        return;
    case NUM_LINKS:
        saved->m_NumLinks = m_NumLinks;
        return;
    case NUM_DIAGS:
        saved->m_NumDiags = m_NumDiags;
        return;
    default:
        lattix::ModelElement::Impl::copyValue(storage, index);
    }
}

void LinksOutput::Impl::copyStateFromStorage(lattix::ModelElement::Impl::Storage* storage) {
    // Held for the whole restore, as in every class that restores values: emptying and
    // refilling a collection or map reaches the model's change log through this element.
    lattix::Model const keep = getModel();
    auto* const saved = static_cast<Storage*>(storage);
    if (saved->changed(LINKS))
        m_Links = saved->m_Links;
    if (saved->changed(DIAGS))
        m_Diags = saved->m_Diags;
    if (saved->changed(NUM_LINKS))
        m_NumLinks = saved->m_NumLinks;
    if (saved->changed(NUM_DIAGS))
        m_NumDiags = saved->m_NumDiags;
    lattix::ModelElement::Impl::copyStateFromStorage(storage);
}

lattix::meta::Property LinksOutput::Impl::getPropertyByIndex(unsigned long index) const {
    if (index >= 1 && index <= PROPERTY_COUNT)
        return propertyAt(index);
    return lattix::ModelElement::Impl::getPropertyByIndex(index);
}

// --- Storage -------------------------------------------------------------------------------

LinksOutput::Impl::Storage::Storage(boost::uuids::uuid const& id, lattix::Model const& model,
                                    lattix::meta::Class const& metaClass, unsigned long count)
    : lattix::ModelElement::Impl::Storage(id, model, metaClass, count) {}

LinksOutput::Impl::Storage::~Storage() = default;

bool LinksOutput::Impl::Storage::changed(unsigned long index) const {
    auto& bits = const_cast<Storage*>(this)->changedBits();
    return index < bits.size() && bits.test(index);
}

bool LinksOutput::Impl::Storage::revertUnchanged(lattix::ModelElement::Impl* element) {
    auto const* const current = static_cast<LinksOutput::Impl const*>(element);
    if (changed(LINKS) && m_Links == current->m_Links)
        changedBits().reset(LINKS);
    if (changed(DIAGS) && m_Diags == current->m_Diags)
        changedBits().reset(DIAGS);
    if (changed(NUM_LINKS) && m_NumLinks == current->m_NumLinks)
        changedBits().reset(NUM_LINKS);
    if (changed(NUM_DIAGS) && m_NumDiags == current->m_NumDiags)
        changedBits().reset(NUM_DIAGS);
    return lattix::ModelElement::Impl::Storage::revertUnchanged(element);
}

lattix::Value LinksOutput::Impl::Storage::getOldValue(P property, Tag tag) const {
    unsigned long const index = indexOf(property);
    if (index != 0 && changed(index)) {
        switch (index) {
        case LINKS:
            return model::boxString(property, m_Links);
        case DIAGS:
            return model::boxString(property, m_Diags);
        case NUM_LINKS:
            return model::boxNumber(property, m_NumLinks);
        case NUM_DIAGS:
            return model::boxNumber(property, m_NumDiags);
        }
    }
    return lattix::ModelElement::Impl::Storage::getOldValue(property, tag);
}

// --- Builders ------------------------------------------------------------------------------

LinksOutput::Impl::BuilderImpl::~BuilderImpl() = default;

bool LinksOutput::Impl::BuilderImpl::isSet(unsigned long index) const {
    auto& bits = m_builder.setBits();
    return index < bits.size() && bits.test(index);
}

std::u16string LinksOutput::Impl::BuilderImpl::getLinks() const {
    return isSet(LINKS) ? m_Links : std::u16string();
}

std::u16string LinksOutput::Impl::BuilderImpl::getDiags() const {
    return isSet(DIAGS) ? m_Diags : std::u16string();
}

unsigned long LinksOutput::Impl::BuilderImpl::getNumLinks() const {
    return isSet(NUM_LINKS) ? m_NumLinks : 0;
}

unsigned long LinksOutput::Impl::BuilderImpl::getNumDiags() const {
    return isSet(NUM_DIAGS) ? m_NumDiags : 0;
}

unsigned long LinksOutput::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const& property,
                                                         lattix::Value const& value) {
    switch (indexOf(property)) {
    case LINKS:
        doSetLinks(value.getValue<std::u16string>());
        return LINKS;
    case DIAGS:
        doSetDiags(value.getValue<std::u16string>());
        return DIAGS;
    case NUM_LINKS:
        doSetNumLinks(value.getValue<unsigned long>());
        return NUM_LINKS;
    case NUM_DIAGS:
        doSetNumDiags(value.getValue<unsigned long>());
        return NUM_DIAGS;
    default:
        return model::NOT_SERVED;
    }
}

unsigned long
LinksOutput::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const&,
                                           std::unique_ptr<lattix::ModelElement::Builder>&) {
    return model::NOT_SERVED;
}

LinksOutput::Builder::Builder(lattix::Model const& model) : BuilderBase(model) {}

LinksOutput::Builder::Builder() = default;

lattix::meta::Class const& LinksOutput::Builder::getMetaClass() const {
    return LinksOutput::metaClass();
}

LinksOutput::Builder& LinksOutput::Builder::setLinks(std::u16string const& links) {
    markSet(Impl::LINKS);
    doSetLinks(links);
    return *this;
}

LinksOutput::Builder& LinksOutput::Builder::setLinks(std::u16string&& links) {
    markSet(Impl::LINKS);
    doSetLinks(std::move(links));
    return *this;
}

LinksOutput::Builder& LinksOutput::Builder::setDiags(std::u16string const& diags) {
    markSet(Impl::DIAGS);
    doSetDiags(diags);
    return *this;
}

LinksOutput::Builder& LinksOutput::Builder::setNumLinks(unsigned long numLinks) {
    markSet(Impl::NUM_LINKS);
    doSetNumLinks(numLinks);
    return *this;
}

LinksOutput::Builder& LinksOutput::Builder::setNumDiags(unsigned long numDiags) {
    markSet(Impl::NUM_DIAGS);
    doSetNumDiags(numDiags);
    return *this;
}

// --- Constrainables ------------------------------------------------------------------------

LinksOutput::Constrainables::Constrainables(lattix::query::AbstractQuery& query,
                                            lattix::meta::Class const& metaClass,
                                            lattix::query::SearchClassMatchMode mode)
    : lattix::ModelElement::Constrainables(query, metaClass, mode),
      links(lattix::query::InstanceAttachment(*this), propertyAt(Impl::LINKS)),
      diags(lattix::query::InstanceAttachment(*this), propertyAt(Impl::DIAGS)),
      numLinks(lattix::query::InstanceAttachment(*this), propertyAt(Impl::NUM_LINKS)),
      numDiags(lattix::query::InstanceAttachment(*this), propertyAt(Impl::NUM_DIAGS)) {}

LinksOutput::Constrainables::Constrainables(
    std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
        queryAndMode)
    : Constrainables(queryAndMode.first, LinksOutput::metaClass(), queryAndMode.second) {}

} // namespace tavro::internal::clang
