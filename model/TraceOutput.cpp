#include "tavro/internal/clang/TraceOutput.hpp"

#include "tavro/internal/clang/model/PropertyTable.hpp"

#include <atomic>

namespace tavro::internal::clang {

namespace {

/// The element map of the element (owner set) or of a saved copy (no owner).
TraceOutput::Impl::LocationMapByFileCollection
makeLocationMapByFile(lattix::ModelElement::Impl* owner, lattix::meta::Property const& property) {
    return TraceOutput::Impl::LocationMapByFileCollection(
        lattix::ModelElement::CollectionPrivateTag(), &LocationMap::Impl::getFile, owner,
        property.getImpl(), nullptr);
}

} // namespace

/// The own properties in index order: as meta-package members, and as rows (index, field,
/// saved field, typed setter or collection maker, builder setter, builder getter).
template <> struct model::Properties<TraceOutput> : model::RowNames<TraceOutput> {
    static constexpr PropertyMember members[] = {
        &MetaPackage::tavro_internal_clang_TraceOutput_LocationMapByFile,
        &MetaPackage::tavro_internal_clang_TraceOutput_Diags,
    };
    static constexpr auto rows = std::make_tuple(
        elements<TraceOutput>(I::LOCATION_MAP_BY_FILE, &I::m_LocationMapByFile,
                              &S::m_LocationMapByFile, &makeLocationMapByFile,
                              &B::doAddLocationMapByFile, &B::getLocationMapByFile),
        value<TraceOutput>(I::DIAGS, &I::m_Diags, &S::m_Diags, &I::setDiags, &B::doSetDiags));
};

namespace {

using model::MetaPackage;
using Table = model::PropertyTable<TraceOutput>;
static_assert(Table::checked());

} // namespace

// --- Handle --------------------------------------------------------------------------------

TraceOutput::TraceOutput(Impl* impl) : lattix::ModelElement(impl) {}

lattix::meta::Class const& TraceOutput::metaClass() {
    return MetaPackage::getInstance()->tavro_internal_clang_TraceOutput;
}

// As with other such tags, callers may rely on the address only; the value 0 carries nothing.
void const* TraceOutput::Uuid() {
    static char const tag = 0;
    return &tag;
}

TraceOutput TraceOutput::create(lattix::Model const& model, boost::uuids::uuid const& id) {
    return model::createElement<TraceOutput>(model, id);
}

TraceOutput::Attribute<std::u16string, false>& TraceOutput::diags() {
    static Attribute<std::u16string, false> constrainable({}, Table::propertyAt(Impl::DIAGS));
    return constrainable;
}

TraceOutput::Relation<LocationMap>& TraceOutput::locationMapByFile() {
    static Relation<LocationMap> constrainable({}, Table::propertyAt(Impl::LOCATION_MAP_BY_FILE));
    return constrainable;
}

// --- Impl: construction --------------------------------------------------------------------

TraceOutput::Impl::Impl(lattix::Model const& model, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(model, id),
      m_LocationMapByFile(Table::makeCollection<LOCATION_MAP_BY_FILE>(this)) {}

// The location maps come from cascadeCreation.
TraceOutput::Impl::Impl(BuilderImpl& builder, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(builder.builder(), id), m_Diags(builder.getDiags()),
      m_LocationMapByFile(Table::makeCollection<LOCATION_MAP_BY_FILE>(this)) {}

TraceOutput TraceOutput::Impl::This() const {
    return TraceOutput(const_cast<Impl*>(this));
}

// --- Impl: typed accessors -----------------------------------------------------------------

void TraceOutput::Impl::setDiags(std::u16string const& diags) {
    model::assignProperty(*this, DIAGS, m_Diags, diags);
}

TraceOutput::Impl::LocationMapByFileCollection const&
TraceOutput::Impl::getLocationMapByFile() const {
    model::refuseProxy(*this);
    lattix::Model const model = getModel();
    if (model.getImpl() && model->getProxyResolutionDeferral() <= 0)
        // Resolving in place is not announced; the map records it for a rollback.
        const_cast<LocationMapByFileCollection&>(m_LocationMapByFile).resolveAll();
    return m_LocationMapByFile;
}

// Reuses the const getter so that the proxy refusal and the resolution apply before a change too.
// The cast removes only the const that the getter added, as the collection was created non-const.
TraceOutput::Impl::LocationMapByFileCollection& TraceOutput::Impl::getLocationMapByFileMutable() {
    return const_cast<LocationMapByFileCollection&>(getLocationMapByFile());
}

LocationMap TraceOutput::Impl::createIntoLocationMapByFile(LocationMap::BuilderWrapper wrapper,
                                                           boost::uuids::uuid const& id) {
    // The collision mode is the same as in cascadeCreation, so a repeated file is treated alike
    // for children added now and children that were built.
    return model::createInto(*this, wrapper, id, [this](LocationMap const& child) {
        getLocationMapByFileMutable().insert(child, lattix::COLLISION_RAISE);
    });
}

void TraceOutput::Impl::cascadeCreation(BuilderImpl& builder) {
    Table::cascadeCreation(*this, builder);
}

// --- Impl: virtual slots -------------------------------------------------------------------

TraceOutput::Impl::~Impl() {
    // The element map goes after this body, then Diags.
    m_refCount.store(REFCOUNT_DELETING);
    // Orders the deletion marker before the release of the map and the string.
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

lattix::meta::Class const& TraceOutput::Impl::getMetaClass() const {
    return TraceOutput::metaClass();
}

void TraceOutput::Impl::invalidate() {
    Table::invalidate(*this);
    lattix::ModelElement::Impl::invalidate();
}

bool TraceOutput::Impl::hasPropertyValue(P property, Tag tag) const {
    return Table::hasPropertyValue(*this, property, [&] {
        return lattix::ModelElement::Impl::hasPropertyValue(property, tag);
    });
}

lattix::Value TraceOutput::Impl::getPropertyValue(P property, Tag tag) const {
    return Table::getPropertyValue(*this, property, tag, [&] {
        return lattix::ModelElement::Impl::getPropertyValue(property, tag);
    });
}

void TraceOutput::Impl::setPropertyValue(P property, V value, Tag tag) {
    Table::setPropertyValue(*this, property, value, tag, [&] {
        lattix::ModelElement::Impl::setPropertyValue(property, value, tag);
    });
}

void TraceOutput::Impl::doDestroy(bool a, bool b) {
    Table::doDestroy(*this, a, b);
    lattix::ModelElement::Impl::doDestroy(a, b);
}

void TraceOutput::Impl::inverseAdd(E element, P property) {
    Table::inverseAdd(*this, element, property,
                      [&] { lattix::ModelElement::Impl::inverseAdd(element, property); });
}

void TraceOutput::Impl::inverseRemove(E element, P property) {
    Table::inverseRemove(*this, element, property,
                         [&] { lattix::ModelElement::Impl::inverseRemove(element, property); });
}

void TraceOutput::Impl::disassociateIncoming() {}

void TraceOutput::Impl::convertReferencesToProxies(bool, boost::optional<lattix::ProxyId>&) {}

void TraceOutput::Impl::basicDisassociateAll() {
    Table::basicDisassociateAll(*this);
}

lattix::ModelElement::Impl::Changes* TraceOutput::Impl::createChanges() const {
    return new Changes(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT);
}

// With two own properties the count is 3, giving positions 0 to 2; position 0 is unused because
// indexes start at 1.
lattix::ModelElement::Impl::Storage* TraceOutput::Impl::createStorage() const {
    return new Storage(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT + 1);
}

void TraceOutput::Impl::copyValue(lattix::ModelElement::Impl::Storage* storage,
                                  unsigned long index) const {
    Table::copyValue(*this, *static_cast<Storage*>(storage), index,
                     [&] { lattix::ModelElement::Impl::copyValue(storage, index); });
}

void TraceOutput::Impl::copyStateFromStorage(lattix::ModelElement::Impl::Storage* storage) {
    // Held for the whole restore, as in every class that restores values: emptying and
    // refilling a collection or map reaches the model's change log through this element.
    lattix::Model const keep = getModel();
    Table::copyStateFromStorage(*this, *static_cast<Storage*>(storage));
    lattix::ModelElement::Impl::copyStateFromStorage(storage);
}

lattix::meta::Property TraceOutput::Impl::getPropertyByIndex(unsigned long index) const {
    return Table::getPropertyByIndex(
        index, [&] { return lattix::ModelElement::Impl::getPropertyByIndex(index); });
}

// --- Storage -------------------------------------------------------------------------------

TraceOutput::Impl::Storage::Storage(boost::uuids::uuid const& id, lattix::Model const& model,
                                    lattix::meta::Class const& metaClass, unsigned long count)
    : lattix::ModelElement::Impl::Storage(id, model, metaClass, count) {}

TraceOutput::Impl::Storage::~Storage() = default;

bool TraceOutput::Impl::Storage::changed(unsigned long index) const {
    return model::changed(*this, index);
}

bool TraceOutput::Impl::Storage::revertUnchanged(lattix::ModelElement::Impl* element) {
    Table::revertUnchanged(*this, *static_cast<TraceOutput::Impl const*>(element));
    return lattix::ModelElement::Impl::Storage::revertUnchanged(element);
}

lattix::Value TraceOutput::Impl::Storage::getOldValue(P property, Tag tag) const {
    return Table::getOldValue(*this, property, [&] {
        return lattix::ModelElement::Impl::Storage::getOldValue(property, tag);
    });
}

// --- Builders ------------------------------------------------------------------------------

TraceOutput::Impl::BuilderImpl::~BuilderImpl() = default;

bool TraceOutput::Impl::BuilderImpl::isSet(unsigned long index) const {
    return model::isSet(*this, index);
}

// An unset string comes out empty, so the element's constructor can take the result without a
// check.
std::u16string TraceOutput::Impl::BuilderImpl::getDiags() const {
    return isSet(DIAGS) ? m_Diags : std::u16string();
}

void TraceOutput::Impl::BuilderImpl::doAddLocationMapByFile(
    std::unique_ptr<lattix::ModelElement::Builder> locationMap) {
    // Builders are kept in order of arrival, and nothing here checks for two with the same file;
    // that shows only when their elements are inserted.
    m_LocationMapByFile.push_back(std::move(locationMap));
}

unsigned long TraceOutput::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const& property,
                                                         lattix::Value const& value) {
    return Table::doSetOrAdd(*this, property, value);
}

unsigned long
TraceOutput::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const& property,
                                           std::unique_ptr<lattix::ModelElement::Builder>& child) {
    return Table::doSetOrAdd(*this, property, child, [] { return model::NOT_SERVED; });
}

TraceOutput::Builder::Builder(lattix::Model const& model) : BuilderBase(model) {}

TraceOutput::Builder::Builder() = default;

lattix::meta::Class const& TraceOutput::Builder::getMetaClass() const {
    return TraceOutput::metaClass();
}

// The mark is essential: without it BuilderImpl::getDiags ignores the stored string and returns an
// empty one. Returning the builder allows calls to be chained.
TraceOutput::Builder& TraceOutput::Builder::setDiags(std::u16string const& diags) {
    markSet(Impl::DIAGS);
    doSetDiags(diags);
    return *this;
}

// --- Constrainables ------------------------------------------------------------------------

TraceOutput::Constrainables::Constrainables(lattix::query::AbstractQuery& query,
                                            lattix::meta::Class const& metaClass,
                                            lattix::query::SearchClassMatchMode mode)
    : lattix::ModelElement::Constrainables(query, metaClass, mode),
      diags(lattix::query::InstanceAttachment(*this), Table::propertyAt(Impl::DIAGS)),
      locationMapByFile(lattix::query::InstanceAttachment(*this),
                        Table::propertyAt(Impl::LOCATION_MAP_BY_FILE)) {}

// Uses this class as the one to search for, then delegates so that both attachments are set up in
// one place.
TraceOutput::Constrainables::Constrainables(
    std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
        queryAndMode)
    : Constrainables(queryAndMode.first, TraceOutput::metaClass(), queryAndMode.second) {}

} // namespace tavro::internal::clang
