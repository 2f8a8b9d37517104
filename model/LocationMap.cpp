#include "tavro/internal/clang/LocationMap.hpp"

#include "tavro/internal/clang/TraceOutput.hpp"
#include "tavro/internal/clang/messages/Exception.hpp"
#include "tavro/internal/clang/messages/Messages.hpp"
#include "tavro/internal/clang/model/PropertyTable.hpp"

#include <atomic>

namespace tavro::internal::clang {

namespace {

/// The value map of the element (owner set) or of a saved copy (no owner).
LocationMap::Impl::LocationMapCollection makeLocationMap(lattix::ModelElement::Impl* owner,
                                                         lattix::meta::Property const& property) {
    return LocationMap::Impl::LocationMapCollection(lattix::ModelElement::CollectionPrivateTag(),
                                                    &CodeLocationPair::getUnalignedLocation, owner,
                                                    property.getImpl());
}

} // namespace

/// The own properties in index order: as meta-package members, and as rows (index, field,
/// saved field, typed setter or collection maker, builder setter, builder getter).
template <> struct model::Properties<LocationMap> : model::RowNames<LocationMap> {
    static constexpr PropertyMember members[] = {
        &MetaPackage::tavro_internal_clang_LocationMap_File,
        &MetaPackage::tavro_internal_clang_LocationMap_LocationMap,
    };
    static constexpr auto rows = std::make_tuple(
        // setFile re-keys the element in its trace output; a restore assigns.
        value<LocationMap>(I::FILE, &I::m_File, &S::m_File, &I::setFile, &B::doSetFile),
        values<LocationMap>(I::LOCATION_MAP, &I::m_LocationMap, &S::m_LocationMap, &makeLocationMap,
                            &B::doAddLocationMap, &B::getLocationMap));
};

namespace {

using model::MetaPackage;
using Table = model::PropertyTable<LocationMap>;
static_assert(Table::checked());

/// Whether the element is held in the map of a trace output.
bool heldByFile(lattix::ModelElement::Impl const& element) {
    // False for an element contained through a different property, in which case setFile has no
    // key to maintain.
    return element.containmentFeature() ==
           MetaPackage::getInstance()->tavro_internal_clang_TraceOutput_LocationMapByFile;
}

} // namespace

// --- Handle --------------------------------------------------------------------------------

LocationMap::LocationMap(Impl* impl) : lattix::ModelElement(impl) {}

lattix::meta::Class const& LocationMap::metaClass() {
    return MetaPackage::getInstance()->tavro_internal_clang_LocationMap;
}

void const* LocationMap::Uuid() {
    static char const tag = 0;
    return &tag;
}

LocationMap LocationMap::create(lattix::Model const& model, boost::uuids::uuid const& id) {
    return model::createElement<LocationMap>(model, id);
}

LocationMap::Attribute<std::u16string, false>& LocationMap::file() {
    static Attribute<std::u16string, false> constrainable({}, Table::propertyAt(Impl::FILE));
    return constrainable;
}

// --- Impl: construction --------------------------------------------------------------------

LocationMap::Impl::Impl(lattix::Model const& model, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(model, id),
      m_LocationMap(Table::makeCollection<LOCATION_MAP>(this)) {}

LocationMap::Impl::Impl(BuilderImpl& builder, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(builder.builder(), id), m_File(builder.getFile()),
      m_LocationMap(Table::makeCollection<LOCATION_MAP>(this)) {
    Table::fillFromBuilder(*this, builder);
}

LocationMap LocationMap::Impl::This() const {
    return LocationMap(const_cast<Impl*>(this));
}

// --- Impl: typed accessors -----------------------------------------------------------------

void LocationMap::Impl::setFile(std::u16string const& file) {
    // Comes first, so a proxy is refused even when the new name equals the old one.
    model::refuseProxy(*this);
    // Needed for more than speed: a held element is filed under its current name, so the lookup
    // below would find the element itself and report it as a duplicate.
    if (m_File == file)
        return;
    // A dead element under the new key does not block; it gives up its entry.
    lattix::ModelElement stale;
    if (heldByFile(*this)) {
        lattix::ModelElement holder = container();
        // container() can give an empty handle; basicContainer() is then used, so the lookup still
        // has a trace output to search.
        if (!holder.getImpl())
            holder = basicContainer();
        // The check runs before the transaction opens, so a name held by a live element is
        // reported with nothing changed yet.
        LocationMap const taken = TraceOutput(holder)->getLocationMapByFile()[file];
        if (taken)
            lattix::reportException(lattix::messages::UniquenessConstraint());
        // Here the handle is either empty or refers to a dead element. Its boolean test is false
        // for both, which is why getImpl() is used below to tell them apart.
        stale = taken;
    }
    lattix::Transaction transaction = model::openTransaction(*this);
    // Must happen while m_File still has the old name. Going from "a.cpp" to "b.cpp", the entry
    // sits under "a.cpp"; with the field changed first, the key read from the element would no
    // longer match it.
    if (heldByFile(*this))
        _inverseRemoveThis(basicContainer(), containmentFeature());
    // Announced before the write because copyValue saves what m_File holds at that moment;
    // afterwards the old name would be lost to undo.
    notifyModifying(FILE);
    m_File = file;
    // The container and feature are read anew, after the removal above. The dead entry has to go
    // first, so that the key is free when this element is added under its new name.
    if (heldByFile(*this)) {
        lattix::ModelElement const holder = basicContainer();
        if (stale.getImpl()) {
            TraceOutput const output(holder);
            holder->_basicRemove(&output->getLocationMapByFileMutable(), stale);
        }
        _inverseAddThis(holder, containmentFeature(), true);
    }
    // Reached only when the element is filed again; an exception from an earlier step skips it.
    transaction.commit();
}

void LocationMap::Impl::cascadeCreation(BuilderImpl&) {}

// --- Impl: virtual slots -------------------------------------------------------------------

LocationMap::Impl::~Impl() {
    // The value map goes after this body, then File.
    m_refCount.store(REFCOUNT_DELETING);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

lattix::meta::Class const& LocationMap::Impl::getMetaClass() const {
    return LocationMap::metaClass();
}

void LocationMap::Impl::invalidate() {
    Table::invalidate(*this);
    lattix::ModelElement::Impl::invalidate();
}

bool LocationMap::Impl::hasPropertyValue(P property, Tag tag) const {
    return Table::hasPropertyValue(*this, property, [&] {
        return lattix::ModelElement::Impl::hasPropertyValue(property, tag);
    });
}

lattix::Value LocationMap::Impl::getPropertyValue(P property, Tag tag) const {
    return Table::getPropertyValue(*this, property, tag, [&] {
        return lattix::ModelElement::Impl::getPropertyValue(property, tag);
    });
}

void LocationMap::Impl::setPropertyValue(P property, V value, Tag tag) {
    Table::setPropertyValue(*this, property, value, tag, [&] {
        lattix::ModelElement::Impl::setPropertyValue(property, value, tag);
    });
}

void LocationMap::Impl::disassociateIncoming() {}

void LocationMap::Impl::convertReferencesToProxies(bool, boost::optional<lattix::ProxyId>&) {}

void LocationMap::Impl::basicDisassociateAll() {}

lattix::ModelElement::Impl::Changes* LocationMap::Impl::createChanges() const {
    return new Changes(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT);
}

lattix::ModelElement::Impl::Storage* LocationMap::Impl::createStorage() const {
    // One more than for Changes: indexes 1 and 2 need three positions, as 0 is unused.
    return new Storage(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT + 1);
}

void LocationMap::Impl::copyValue(lattix::ModelElement::Impl::Storage* storage,
                                  unsigned long index) const {
    Table::copyValue(*this, *static_cast<Storage*>(storage), index,
                     [&] { lattix::ModelElement::Impl::copyValue(storage, index); });
}

void LocationMap::Impl::copyStateFromStorage(lattix::ModelElement::Impl::Storage* storage) {
    // Held for the whole restore, as in every class that restores values: emptying and
    // refilling a collection or map reaches the model's change log through this element.
    lattix::Model const keep = getModel();
    Table::copyStateFromStorage(*this, *static_cast<Storage*>(storage));
    lattix::ModelElement::Impl::copyStateFromStorage(storage);
}

lattix::meta::Property LocationMap::Impl::getPropertyByIndex(unsigned long index) const {
    return Table::getPropertyByIndex(
        index, [&] { return lattix::ModelElement::Impl::getPropertyByIndex(index); });
}

// --- Storage -------------------------------------------------------------------------------

LocationMap::Impl::Storage::Storage(boost::uuids::uuid const& id, lattix::Model const& model,
                                    lattix::meta::Class const& metaClass, unsigned long count)
    : lattix::ModelElement::Impl::Storage(id, model, metaClass, count) {}

LocationMap::Impl::Storage::~Storage() = default;

bool LocationMap::Impl::Storage::changed(unsigned long index) const {
    return model::changed(*this, index);
}

bool LocationMap::Impl::Storage::revertUnchanged(lattix::ModelElement::Impl* element) {
    Table::revertUnchanged(*this, *static_cast<LocationMap::Impl const*>(element));
    return lattix::ModelElement::Impl::Storage::revertUnchanged(element);
}

lattix::Value LocationMap::Impl::Storage::getOldValue(P property, Tag tag) const {
    return Table::getOldValue(*this, property, [&] {
        return lattix::ModelElement::Impl::Storage::getOldValue(property, tag);
    });
}

// --- Builders ------------------------------------------------------------------------------

LocationMap::Impl::BuilderImpl::~BuilderImpl() = default;

bool LocationMap::Impl::BuilderImpl::isSet(unsigned long index) const {
    return model::isSet(*this, index);
}

// An unset name reads as an empty string, which the constructor then stores as File.
std::u16string LocationMap::Impl::BuilderImpl::getFile() const {
    return isSet(FILE) ? m_File : std::u16string();
}

// Pairs are kept in the order added, duplicates included. That order matters, since the element's
// constructor lets the earlier of two pairs with the same key win.
void LocationMap::Impl::BuilderImpl::doAddLocationMap(CodeLocationPair const& pair) {
    m_LocationMap.push_back(pair);
}

void LocationMap::Impl::BuilderImpl::doAddLocationMap(
    std::initializer_list<CodeLocationPair> pairs) {
    m_LocationMap.reserve(m_LocationMap.size() + pairs.size());
    m_LocationMap.insert(m_LocationMap.end(), pairs.begin(), pairs.end());
}

unsigned long LocationMap::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const& property,
                                                         lattix::Value const& value) {
    return Table::doSetOrAdd(*this, property, value);
}

unsigned long
LocationMap::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const&,
                                           std::unique_ptr<lattix::ModelElement::Builder>&) {
    // No property takes child builders.
    return model::NOT_SERVED;
}

LocationMap::Builder::Builder(lattix::Model const& model) : BuilderBase(model) {}

LocationMap::Builder::Builder() = default;

lattix::meta::Class const& LocationMap::Builder::getMetaClass() const {
    return LocationMap::metaClass();
}

LocationMap::Builder& LocationMap::Builder::setFile(std::u16string const& file) {
    // Without this mark getFile would ignore the stored name and the element would start with an
    // empty one.
    markSet(Impl::FILE);
    doSetFile(file);
    return *this;
}

// --- Constrainables ------------------------------------------------------------------------

LocationMap::Constrainables::Constrainables(lattix::query::AbstractQuery& query,
                                            lattix::meta::Class const& metaClass,
                                            lattix::query::SearchClassMatchMode mode)
    : lattix::ModelElement::Constrainables(query, metaClass, mode),
      file(lattix::query::InstanceAttachment(*this), Table::propertyAt(Impl::FILE)) {}

// Supplies the LocationMap class itself and forwards the query by reference, together with the
// match mode from the pair.
LocationMap::Constrainables::Constrainables(
    std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
        queryAndMode)
    : Constrainables(queryAndMode.first, LocationMap::metaClass(), queryAndMode.second) {}

} // namespace tavro::internal::clang
