#include "tavro/internal/clang/TraceOutput.hpp"

#include "tavro/internal/clang/model/ElementSupport.hpp"

#include <boost/uuid/nil_generator.hpp>

#include <atomic>

namespace tavro::internal::clang {

namespace {

using model::MetaPackage;

/// The own properties in index order.
constexpr model::PropertyMember PROPERTIES[] = {
    &MetaPackage::tavro_internal_clang_TraceOutput_LocationMapByFile,
    &MetaPackage::tavro_internal_clang_TraceOutput_Diags,
};
static_assert(std::size(PROPERTIES) == TraceOutput::Impl::PROPERTY_COUNT);

unsigned long indexOf(lattix::meta::Property const& property) {
    return model::ownIndex(property, PROPERTIES);
}

lattix::meta::Property const& propertyAt(unsigned long index) {
    return model::ownProperty(index, PROPERTIES);
}

/// The element map of the element (owner set) or of a saved copy (no owner).
std::unique_ptr<TraceOutput::Impl::LocationMapByFileCollection>
makeLocationMapByFile(lattix::ModelElement::Impl* owner) {
    return std::make_unique<TraceOutput::Impl::LocationMapByFileCollection>(
        lattix::ModelElement::CollectionPrivateTag(), &LocationMap::Impl::getFile, owner,
        propertyAt(TraceOutput::Impl::LOCATION_MAP_BY_FILE).getImpl(), nullptr);
}

} // namespace

// --- Handle --------------------------------------------------------------------------------

TraceOutput::TraceOutput(Impl* impl) : lattix::ModelElement(impl) {}

lattix::meta::Class const& TraceOutput::metaClass() {
    return MetaPackage::getInstance()->tavro_internal_clang_TraceOutput;
}

void const* TraceOutput::Uuid() {
    static char const tag = 0;
    return &tag;
}

TraceOutput TraceOutput::create(lattix::Model const& model, boost::uuids::uuid const& id) {
    return model::createElement<TraceOutput>(model, id);
}

TraceOutput::Attribute<std::u16string, false>& TraceOutput::diags() {
    static Attribute<std::u16string, false> constrainable({}, propertyAt(Impl::DIAGS));
    return constrainable;
}

TraceOutput::Relation<LocationMap>& TraceOutput::locationMapByFile() {
    static Relation<LocationMap> constrainable({}, propertyAt(Impl::LOCATION_MAP_BY_FILE));
    return constrainable;
}

// --- Impl: construction --------------------------------------------------------------------

TraceOutput::Impl::Impl(lattix::Model const& model, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(model, id), m_LocationMapByFile(makeLocationMapByFile(this)) {}

// The location maps come from cascadeCreation.
TraceOutput::Impl::Impl(BuilderImpl& builder, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(builder.builder(), id), m_Diags(builder.getDiags()),
      m_LocationMapByFile(makeLocationMapByFile(this)) {}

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
        m_LocationMapByFile->resolveAll();
    return *m_LocationMapByFile;
}

TraceOutput::Impl::LocationMapByFileCollection& TraceOutput::Impl::getLocationMapByFileMutable() {
    return const_cast<LocationMapByFileCollection&>(getLocationMapByFile());
}

LocationMap TraceOutput::Impl::createIntoLocationMapByFile(LocationMap::BuilderWrapper wrapper,
                                                           boost::uuids::uuid const& id) {
    return model::createInto(*this, wrapper, id, [this](LocationMap const& child) {
        getLocationMapByFileMutable().insert(child, lattix::COLLISION_RAISE);
    });
}

void TraceOutput::Impl::cascadeCreation(BuilderImpl& builder) {
    if (!builder.isSet(LOCATION_MAP_BY_FILE))
        return;
    lattix::ModelElement::Builder::Orchestrator* const orchestrator =
        builder.builder().activeOrchestrator();
    for (auto const& child : builder.getLocationMapByFile()) {
        if (orchestrator)
            orchestrator->addBuilder(*child);
        LocationMap const made(child->create(boost::uuids::nil_uuid()));
        m_LocationMapByFile->insert(made, lattix::COLLISION_RAISE);
    }
}

// --- Impl: virtual slots -------------------------------------------------------------------

TraceOutput::Impl::~Impl() {
    // The element map goes after this body, then Diags.
    m_refCount.store(REFCOUNT_DELETING);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

lattix::meta::Class const& TraceOutput::Impl::getMetaClass() const {
    return TraceOutput::metaClass();
}

void TraceOutput::Impl::invalidate() {
    if (ElementImpl::m_callback)
        ElementImpl::m_callback(this, m_LocationMapByFile.get());
    lattix::ModelElement::Impl::invalidate();
}

bool TraceOutput::Impl::hasPropertyValue(P property, Tag tag) const {
    switch (indexOf(property)) {
    case LOCATION_MAP_BY_FILE:
        return hasLocationMapByFile();
    case DIAGS:
        return true;
    default:
        return lattix::ModelElement::Impl::hasPropertyValue(property, tag);
    }
}

lattix::Value TraceOutput::Impl::getPropertyValue(P property, Tag tag) const {
    switch (indexOf(property)) {
    case LOCATION_MAP_BY_FILE:
        // Resolves whatever the model's deferral.
        if (model::resolvesProxies(tag))
            m_LocationMapByFile->resolveAll();
        return model::referTo(property, m_LocationMapByFile.get());
    case DIAGS:
        return model::boxString(property, m_Diags);
    default:
        return lattix::ModelElement::Impl::getPropertyValue(property, tag);
    }
}

void TraceOutput::Impl::setPropertyValue(P property, V value, Tag tag) {
    switch (indexOf(property)) {
    case DIAGS:
        setDiags(value.getValue<std::u16string>());
        return;
    default:
        // The element map is never replaced.
        lattix::ModelElement::Impl::setPropertyValue(property, value, tag);
    }
}

void TraceOutput::Impl::doDestroy(bool a, bool b) {
    if (m_LocationMapByFile)
        model::destroyContained(*this, m_LocationMapByFile.get(), a, b);
    lattix::ModelElement::Impl::doDestroy(a, b);
}

void TraceOutput::Impl::inverseAdd(E element, P property) {
    if (indexOf(property) == LOCATION_MAP_BY_FILE) {
        notifyModifying(LOCATION_MAP_BY_FILE);
        _basicAdd(m_LocationMapByFile.get(), element);
        return;
    }
    lattix::ModelElement::Impl::inverseAdd(element, property);
}

void TraceOutput::Impl::inverseRemove(E element, P property) {
    if (indexOf(property) == LOCATION_MAP_BY_FILE) {
        _basicRemove(m_LocationMapByFile.get(), element);
        return;
    }
    lattix::ModelElement::Impl::inverseRemove(element, property);
}

void TraceOutput::Impl::disassociateIncoming() {}

void TraceOutput::Impl::convertReferencesToProxies(bool, boost::optional<lattix::ProxyId>&) {}

void TraceOutput::Impl::basicDisassociateAll() {
    if (m_LocationMapByFile)
        _basicClear(m_LocationMapByFile.get());
}

lattix::ModelElement::Impl::Changes* TraceOutput::Impl::createChanges() const {
    return new Changes(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT);
}

lattix::ModelElement::Impl::Storage* TraceOutput::Impl::createStorage() const {
    return new Storage(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT + 1);
}

void TraceOutput::Impl::copyValue(lattix::ModelElement::Impl::Storage* storage,
                                  unsigned long index) const {
    auto* const saved = static_cast<Storage*>(storage);
    switch (index) {
    case LOCATION_MAP_BY_FILE:
        // An empty map saves nothing; a map saved earlier stays.
        if (hasLocationMapByFile()) {
            auto copy = makeLocationMapByFile(nullptr);
            const_cast<Impl*>(this)->_basicCopyValues(copy.get(), m_LocationMapByFile.get());
            saved->m_LocationMapByFile = std::move(copy);
        }
        return;
    case DIAGS:
        saved->m_Diags = m_Diags;
        return;
    default:
        lattix::ModelElement::Impl::copyValue(storage, index);
    }
}

void TraceOutput::Impl::copyStateFromStorage(lattix::ModelElement::Impl::Storage* storage) {
    // Held for the whole restore, as in every class that restores values: emptying and
    // refilling a collection or map reaches the model's change log through this element.
    lattix::Model const keep = getModel();
    auto* const saved = static_cast<Storage*>(storage);
    if (saved->changed(DIAGS))
        m_Diags = saved->m_Diags;
    // Nothing saved empties the map.
    if (saved->changed(LOCATION_MAP_BY_FILE))
        _basicCopyValues(m_LocationMapByFile.get(), saved->m_LocationMapByFile.get());
    lattix::ModelElement::Impl::copyStateFromStorage(storage);
}

lattix::meta::Property TraceOutput::Impl::getPropertyByIndex(unsigned long index) const {
    if (index >= 1 && index <= PROPERTY_COUNT)
        return propertyAt(index);
    return lattix::ModelElement::Impl::getPropertyByIndex(index);
}

// --- Storage -------------------------------------------------------------------------------

TraceOutput::Impl::Storage::Storage(boost::uuids::uuid const& id, lattix::Model const& model,
                                    lattix::meta::Class const& metaClass, unsigned long count)
    : lattix::ModelElement::Impl::Storage(id, model, metaClass, count) {}

TraceOutput::Impl::Storage::~Storage() = default;

bool TraceOutput::Impl::Storage::changed(unsigned long index) const {
    auto& bits = const_cast<Storage*>(this)->changedBits();
    return index < bits.size() && bits.test(index);
}

bool TraceOutput::Impl::Storage::revertUnchanged(lattix::ModelElement::Impl* element) {
    auto const* const current = static_cast<TraceOutput::Impl const*>(element);
    if (changed(DIAGS) && m_Diags.compare(current->m_Diags) == 0)
        changedBits().reset(DIAGS);
    if (changed(LOCATION_MAP_BY_FILE)) {
        bool unchanged = false;
        if (!m_LocationMapByFile) {
            unchanged = !current->hasLocationMapByFile();
        } else if (m_LocationMapByFile->size() == 1 && current->m_LocationMapByFile &&
                   current->m_LocationMapByFile->size() == 1) {
            auto const& was = *m_LocationMapByFile->begin();
            auto const& is = *current->m_LocationMapByFile->begin();
            unchanged = was.first == is.first && was.second.getImpl() == is.second.getImpl();
        }
        if (unchanged)
            changedBits().reset(LOCATION_MAP_BY_FILE);
    }
    return lattix::ModelElement::Impl::Storage::revertUnchanged(element);
}

lattix::Value TraceOutput::Impl::Storage::getOldValue(P property, Tag tag) const {
    unsigned long const index = indexOf(property);
    if (index != 0 && changed(index)) {
        switch (index) {
        case LOCATION_MAP_BY_FILE:
            if (!m_LocationMapByFile)
                m_LocationMapByFile = makeLocationMapByFile(nullptr);
            return model::referTo(property, m_LocationMapByFile.get());
        case DIAGS:
            return model::boxString(property, m_Diags);
        }
    }
    return lattix::ModelElement::Impl::Storage::getOldValue(property, tag);
}

// --- Builders ------------------------------------------------------------------------------

TraceOutput::Impl::BuilderImpl::~BuilderImpl() = default;

bool TraceOutput::Impl::BuilderImpl::isSet(unsigned long index) const {
    auto& bits = m_builder.setBits();
    return index < bits.size() && bits.test(index);
}

std::u16string TraceOutput::Impl::BuilderImpl::getDiags() const {
    return isSet(DIAGS) ? m_Diags : std::u16string();
}

void TraceOutput::Impl::BuilderImpl::doAddLocationMapByFile(
    std::unique_ptr<lattix::ModelElement::Builder> locationMap) {
    m_LocationMapByFile.push_back(std::move(locationMap));
}

unsigned long TraceOutput::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const& property,
                                                         lattix::Value const& value) {
    switch (indexOf(property)) {
    case DIAGS:
        doSetDiags(value.getValue<std::u16string>());
        return DIAGS;
    default:
        // LocationMapByFile takes child builders only.
        return model::NOT_SERVED;
    }
}

unsigned long
TraceOutput::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const& property,
                                           std::unique_ptr<lattix::ModelElement::Builder>& child) {
    if (indexOf(property) != LOCATION_MAP_BY_FILE || !child)
        return model::NOT_SERVED;
    if (!child->getMetaClass()->conformsTo(property->getType()))
        return model::NOT_SERVED;
    doAddLocationMapByFile(std::move(child));
    return LOCATION_MAP_BY_FILE;
}

TraceOutput::Builder::Builder(lattix::Model const& model) : BuilderBase(model) {}

TraceOutput::Builder::Builder() = default;

lattix::meta::Class const& TraceOutput::Builder::getMetaClass() const {
    return TraceOutput::metaClass();
}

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
      diags(lattix::query::InstanceAttachment(*this), propertyAt(Impl::DIAGS)),
      locationMapByFile(lattix::query::InstanceAttachment(*this),
                        propertyAt(Impl::LOCATION_MAP_BY_FILE)) {}

TraceOutput::Constrainables::Constrainables(
    std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
        queryAndMode)
    : Constrainables(queryAndMode.first, TraceOutput::metaClass(), queryAndMode.second) {}

} // namespace tavro::internal::clang
