#include "tavro/internal/clang/LinksOutput.hpp"

#include "tavro/internal/clang/model/PropertyTable.hpp"

#include <atomic>

namespace tavro::internal::clang {

/// The own properties in index order: as meta-package members, and as rows (index, field,
/// saved field, typed setter, builder setter).
template <> struct model::Properties<LinksOutput> : model::RowNames<LinksOutput> {
    static constexpr PropertyMember members[] = {
        &MetaPackage::tavro_internal_clang_LinksOutput_Links,
        &MetaPackage::tavro_internal_clang_LinksOutput_Diags,
        &MetaPackage::tavro_internal_clang_LinksOutput_NumLinks,
        &MetaPackage::tavro_internal_clang_LinksOutput_NumDiags,
    };
    static constexpr auto rows = std::make_tuple(
        value<LinksOutput>(I::LINKS, &I::m_Links, &S::m_Links, &I::setLinks, &B::doSetLinks),
        value<LinksOutput>(I::DIAGS, &I::m_Diags, &S::m_Diags, &I::setDiags, &B::doSetDiags),
        value<LinksOutput>(I::NUM_LINKS, &I::m_NumLinks, &S::m_NumLinks, &I::setNumLinks,
                           &B::doSetNumLinks),
        value<LinksOutput>(I::NUM_DIAGS, &I::m_NumDiags, &S::m_NumDiags, &I::setNumDiags,
                           &B::doSetNumDiags));
};

namespace {

using model::MetaPackage;
using Table = model::PropertyTable<LinksOutput>;
static_assert(Table::checked());

} // namespace

// --- Handle --------------------------------------------------------------------------------

LinksOutput::LinksOutput(Impl* impl) : lattix::ModelElement(impl) {}

lattix::meta::Class const& LinksOutput::metaClass() {
    return MetaPackage::getInstance()->tavro_internal_clang_LinksOutput;
}

// The identity is the address of the static, not its value, so it stays the same for as long as
// the program runs.
void const* LinksOutput::Uuid() {
    static char const tag = 0;
    return &tag;
}

LinksOutput LinksOutput::create(lattix::Model const& model, boost::uuids::uuid const& id) {
    return model::createElement<LinksOutput>(model, id);
}

LinksOutput::Attribute<std::u16string, false>& LinksOutput::links() {
    static Attribute<std::u16string, false> constrainable({}, Table::propertyAt(Impl::LINKS));
    return constrainable;
}

LinksOutput::Attribute<std::u16string, false>& LinksOutput::diags() {
    static Attribute<std::u16string, false> constrainable({}, Table::propertyAt(Impl::DIAGS));
    return constrainable;
}

LinksOutput::Attribute<unsigned long, false>& LinksOutput::numLinks() {
    static Attribute<unsigned long, false> constrainable({}, Table::propertyAt(Impl::NUM_LINKS));
    return constrainable;
}

LinksOutput::Attribute<unsigned long, false>& LinksOutput::numDiags() {
    static Attribute<unsigned long, false> constrainable({}, Table::propertyAt(Impl::NUM_DIAGS));
    return constrainable;
}

// --- Impl: construction --------------------------------------------------------------------

LinksOutput::Impl::Impl(lattix::Model const& model, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(model, id) {}

LinksOutput::Impl::Impl(BuilderImpl& builder, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(builder.builder(), id), m_Links(builder.takeLinks()),
      m_Diags(builder.getDiags()), m_NumLinks(builder.getNumLinks()),
      m_NumDiags(builder.getNumDiags()) {}

LinksOutput LinksOutput::Impl::This() const {
    return LinksOutput(const_cast<Impl*>(this));
}

// --- Impl: typed setters -------------------------------------------------------------------

void LinksOutput::Impl::setLinks(std::u16string const& links) {
    // The index and the field must name the same property. LINKS paired with m_Diags would still
    // compile, as both fields are strings, but the change would be reported under the wrong index.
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
    // The destructor body runs before the fields and the base class are torn down, so the count
    // already carries the deleting mark during that teardown. The fence keeps the store ordered
    // before the memory accesses that follow.
    m_refCount.store(REFCOUNT_DELETING);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

lattix::meta::Class const& LinksOutput::Impl::getMetaClass() const {
    return LinksOutput::metaClass();
}

bool LinksOutput::Impl::hasPropertyValue(P property, Tag tag) const {
    return Table::hasPropertyValue(*this, property, [&] {
        return lattix::ModelElement::Impl::hasPropertyValue(property, tag);
    });
}

lattix::Value LinksOutput::Impl::getPropertyValue(P property, Tag tag) const {
    return Table::getPropertyValue(*this, property, tag, [&] {
        return lattix::ModelElement::Impl::getPropertyValue(property, tag);
    });
}

void LinksOutput::Impl::setPropertyValue(P property, V value, Tag tag) {
    Table::setPropertyValue(*this, property, value, tag, [&] {
        lattix::ModelElement::Impl::setPropertyValue(property, value, tag);
    });
}

void LinksOutput::Impl::doDestroy(bool a, bool b) {
    lattix::ModelElement::Impl::doDestroy(a, b);
}

// The own properties hold strings and numbers, not elements, so there is no inverse link to keep
// here and the inverse calls go straight to the base class.
void LinksOutput::Impl::inverseAdd(E element, P property) {
    lattix::ModelElement::Impl::inverseAdd(element, property);
}

void LinksOutput::Impl::inverseRemove(E element, P property) {
    lattix::ModelElement::Impl::inverseRemove(element, property);
}

bool LinksOutput::Impl::inverseContainsProxyTo(E element, P property) const {
    return lattix::ModelElement::Impl::inverseContainsProxyTo(element, property);
}

// Empty, like the next two methods, because no own field refers to another element: there is
// nothing to detach or turn into a proxy.
void LinksOutput::Impl::disassociateIncoming() {}

void LinksOutput::Impl::convertReferencesToProxies(bool, boost::optional<lattix::ProxyId>&) {}

void LinksOutput::Impl::basicDisassociateAll() {}

lattix::ModelElement::Impl::Changes* LinksOutput::Impl::createChanges() const {
    // Changes gets PROPERTY_COUNT, while Storage below gets one more. Bits in Storage are tested
    // by property index, and indexes 1 to 4 need five positions, with 0 unused.
    return new Changes(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT);
}

lattix::ModelElement::Impl::Storage* LinksOutput::Impl::createStorage() const {
    return new Storage(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT + 1);
}

void LinksOutput::Impl::copyValue(lattix::ModelElement::Impl::Storage* storage,
                                  unsigned long index) const {
    Table::copyValue(*this, *static_cast<Storage*>(storage), index,
                     [&] { lattix::ModelElement::Impl::copyValue(storage, index); });
}

void LinksOutput::Impl::copyStateFromStorage(lattix::ModelElement::Impl::Storage* storage) {
    // Held for the whole restore, as in every class that restores values: emptying and
    // refilling a collection or map reaches the model's change log through this element.
    lattix::Model const keep = getModel();
    Table::copyStateFromStorage(*this, *static_cast<Storage*>(storage));
    lattix::ModelElement::Impl::copyStateFromStorage(storage);
}

lattix::meta::Property LinksOutput::Impl::getPropertyByIndex(unsigned long index) const {
    return Table::getPropertyByIndex(
        index, [&] { return lattix::ModelElement::Impl::getPropertyByIndex(index); });
}

// --- Storage -------------------------------------------------------------------------------

LinksOutput::Impl::Storage::Storage(boost::uuids::uuid const& id, lattix::Model const& model,
                                    lattix::meta::Class const& metaClass, unsigned long count)
    : lattix::ModelElement::Impl::Storage(id, model, metaClass, count) {}

LinksOutput::Impl::Storage::~Storage() = default;

bool LinksOutput::Impl::Storage::changed(unsigned long index) const {
    return model::changed(*this, index);
}

bool LinksOutput::Impl::Storage::revertUnchanged(lattix::ModelElement::Impl* element) {
    Table::revertUnchanged(*this, *static_cast<LinksOutput::Impl const*>(element));
    return lattix::ModelElement::Impl::Storage::revertUnchanged(element);
}

lattix::Value LinksOutput::Impl::Storage::getOldValue(P property, Tag tag) const {
    return Table::getOldValue(*this, property, [&] {
        return lattix::ModelElement::Impl::Storage::getOldValue(property, tag);
    });
}

// --- Builders ------------------------------------------------------------------------------

LinksOutput::Impl::BuilderImpl::~BuilderImpl() = default;

bool LinksOutput::Impl::BuilderImpl::isSet(unsigned long index) const {
    return model::isSet(*this, index);
}

std::u16string LinksOutput::Impl::BuilderImpl::getLinks() const {
    return isSet(LINKS) ? m_Links : std::u16string();
}

std::u16string LinksOutput::Impl::BuilderImpl::takeLinks() {
    if (!m_handOverLinks || !isSet(LINKS))
        return getLinks();
    m_handOverLinks = false;
    return std::move(m_Links);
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
    return Table::doSetOrAdd(*this, property, value);
}

unsigned long
LinksOutput::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const&,
                                           std::unique_ptr<lattix::ModelElement::Builder>&) {
    // No own property takes a child builder, so the builder is left untouched with the caller.
    return model::NOT_SERVED;
}

LinksOutput::Builder::Builder(lattix::Model const& model) : BuilderBase(model) {}

LinksOutput::Builder::Builder() = default;

lattix::meta::Class const& LinksOutput::Builder::getMetaClass() const {
    return LinksOutput::metaClass();
}

// Both steps are needed: without markSet, getLinks would return an empty string whatever was
// stored. The returned reference lets calls be chained.
LinksOutput::Builder& LinksOutput::Builder::setLinks(std::u16string const& links) {
    markSet(Impl::LINKS);
    doSetLinks(links);
    return *this;
}

LinksOutput::Builder& LinksOutput::Builder::setLinks(std::u16string&& links) {
    markSet(Impl::LINKS);
    // A named rvalue reference is an lvalue, so without std::move the string would be passed on as
    // one to copy.
    doSetLinks(std::move(links));
    return *this;
}

LinksOutput::Builder& LinksOutput::Builder::handOverLinks() {
    doHandOverLinks();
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
      links(lattix::query::InstanceAttachment(*this), Table::propertyAt(Impl::LINKS)),
      diags(lattix::query::InstanceAttachment(*this), Table::propertyAt(Impl::DIAGS)),
      numLinks(lattix::query::InstanceAttachment(*this), Table::propertyAt(Impl::NUM_LINKS)),
      numDiags(lattix::query::InstanceAttachment(*this), Table::propertyAt(Impl::NUM_DIAGS)) {}

// Fixes the class to LinksOutput and takes query and match mode from the pair. The pair holds the
// query by reference, so both constructors work on the same query object.
LinksOutput::Constrainables::Constrainables(
    std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
        queryAndMode)
    : Constrainables(queryAndMode.first, LinksOutput::metaClass(), queryAndMode.second) {}

} // namespace tavro::internal::clang
