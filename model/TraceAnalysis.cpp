#include "tavro/internal/clang/TraceAnalysis.hpp"

#include "tavro/internal/clang/model/ElementSupport.hpp"
#include "tavro/internal/clang/model/SingleContainment.hpp"

#include <atomic>

namespace tavro::internal::clang {

namespace {

using model::MetaPackage;

/// The own properties in index order.
constexpr model::PropertyMember PROPERTIES[] = {
    &MetaPackage::tavro_internal_clang_TraceAnalysis_Output,
};
// A property added to the table without raising PROPERTY_COUNT stops the build, which keeps the
// range check in getPropertyByIndex in step with the table.
static_assert(std::size(PROPERTIES) == TraceAnalysis::Impl::PROPERTY_COUNT);

// Own indexes start at 1; getOldValue takes 0 to mean that the property is not one of this class.
unsigned long indexOf(lattix::meta::Property const& property) {
    return model::ownIndex(property, PROPERTIES);
}

lattix::meta::Property const& propertyAt(unsigned long index) {
    return model::ownProperty(index, PROPERTIES);
}

} // namespace

// --- Handle --------------------------------------------------------------------------------

TraceAnalysis::TraceAnalysis(Impl* impl) : Analysis(impl) {}

lattix::meta::Class const& TraceAnalysis::metaClass() {
    return MetaPackage::getInstance()->tavro_internal_clang_TraceAnalysis;
}

// The address of the static is the identity, not its value: it is the same on each call and
// differs from the address of another class's tag.
void const* TraceAnalysis::Uuid() {
    static char const tag = 0;
    return &tag;
}

TraceAnalysis TraceAnalysis::create(lattix::Model const& model, boost::uuids::uuid const& id) {
    return model::createElement<TraceAnalysis>(model, id);
}

TraceAnalysis::Relation<TraceOutput>& TraceAnalysis::output() {
    static Relation<TraceOutput> constrainable({}, propertyAt(Impl::OUTPUT));
    return constrainable;
}

// --- Impl: construction --------------------------------------------------------------------

TraceAnalysis::Impl::Impl(lattix::Model const& model, boost::uuids::uuid const& id)
    : Analysis::Impl(model, id) {}

// The children arrive after creation, through the cascade.
TraceAnalysis::Impl::Impl(BuilderImpl& builder, boost::uuids::uuid const& id)
    : Analysis::Impl(builder, id) {}

TraceAnalysis TraceAnalysis::Impl::This() const {
    return TraceAnalysis(const_cast<Impl*>(this));
}

// --- Impl: typed accessors -----------------------------------------------------------------

TraceOutput TraceAnalysis::Impl::getOutput() const {
    return model::readChild(*this, m_Output);
}

// With child A stored, passing A again returns before a transaction is opened, passing B
// uncontains A and then contains B, and passing an empty handle only uncontains A.
void TraceAnalysis::Impl::setOutput(TraceOutput const& output) {
    model::assignChild(*this, OUTPUT, propertyAt(OUTPUT), m_Output, output);
}

// The new child is attached through setOutput, so it takes the place of a child already held, with
// the same announcement and containment upkeep.
TraceOutput TraceAnalysis::Impl::createIntoOutput(TraceOutput::BuilderWrapper wrapper,
                                                  boost::uuids::uuid const& id) {
    return model::createInto(*this, wrapper, id,
                             [this](TraceOutput const& output) { setOutput(output); });
}

// The own child is attached before the base handles its part. Going through setOutput means that
// containment is recorded for built children just as for later ones.
void TraceAnalysis::Impl::cascadeCreation(BuilderImpl& builder) {
    if (builder.isSet(OUTPUT))
        setOutput(builder.getOutput());
    Analysis::Impl::cascadeCreation(builder);
}

// --- Impl: virtual slots -------------------------------------------------------------------

TraceAnalysis::Impl::~Impl() {
    // The child is released after this body.
    m_refCount.store(REFCOUNT_DELETING);
    // The full fence orders the marker stored above before the teardown of members and bases that
    // follows.
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

lattix::meta::Class const& TraceAnalysis::Impl::getMetaClass() const {
    return TraceAnalysis::metaClass();
}

bool TraceAnalysis::Impl::hasPropertyValue(P property, Tag tag) const {
    switch (indexOf(property)) {
    case OUTPUT:
        return hasOutput();
    default:
        return Analysis::Impl::hasPropertyValue(property, tag);
    }
}

// A resolving tag reads through getOutput, which can replace a stored proxy or drop a dead child,
// so even this const method may change m_Output. Otherwise the field is boxed as it stands and a
// proxy stays visible.
lattix::Value TraceAnalysis::Impl::getPropertyValue(P property, Tag tag) const {
    bool const resolve = model::resolvesProxies(tag);
    switch (indexOf(property)) {
    case OUTPUT:
        return model::boxChild(property, resolve ? getOutput() : m_Output);
    default:
        return Analysis::Impl::getPropertyValue(property, tag);
    }
}

// If the tag does not resolve, a proxy is stored and a real element is given, the field is emptied
// first; assignChild then finds nothing to resolve or uncontain. In other cases the write behaves
// like setOutput.
void TraceAnalysis::Impl::setPropertyValue(P property, V value, Tag tag) {
    switch (indexOf(property)) {
    case OUTPUT:
        model::assignChildValue(*this, OUTPUT, property, m_Output, value, tag);
        return;
    default:
        Analysis::Impl::setPropertyValue(property, value, tag);
    }
}

// The child is destroyed before the base part, while this element still has its own state. An
// empty or dead child is passed over without an announcement.
void TraceAnalysis::Impl::doDestroy(bool a, bool b) {
    model::destroyChild(*this, OUTPUT, m_Output, a, b);
    Analysis::Impl::doDestroy(a, b);
}

// The announcement comes before the store, while m_Output still holds the earlier child.
void TraceAnalysis::Impl::inverseAdd(E element, P property) {
    switch (indexOf(property)) {
    case OUTPUT:
        notifyModifying(OUTPUT);
        basicSetOutput(TraceOutput(element));
        return;
    default:
        Analysis::Impl::inverseAdd(element, property);
    }
}

// The element is not compared with the held child: there is room for one only, so the property is
// simply emptied.
void TraceAnalysis::Impl::inverseRemove(E element, P property) {
    switch (indexOf(property)) {
    case OUTPUT:
        notifyModifying(OUTPUT);
        basicSetOutput(TraceOutput());
        return;
    default:
        Analysis::Impl::inverseRemove(element, property);
    }
}

bool TraceAnalysis::Impl::inverseContainsProxyTo(E element, P property) const {
    return Analysis::Impl::inverseContainsProxyTo(element, property);
}

void TraceAnalysis::Impl::disassociateIncoming() {}

void TraceAnalysis::Impl::convertReferencesToProxies(bool, boost::optional<lattix::ProxyId>&) {}

// Lets go of the child without destroying it and without calling notifyModifying, unlike
// doDestroy.
void TraceAnalysis::Impl::basicDisassociateAll() {
    basicSetOutput(TraceOutput());
}

lattix::ModelElement::Impl::Changes* TraceAnalysis::Impl::createChanges() const {
    return new Changes(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT);
}

// The extra place is for index 0, which no own property uses.
lattix::ModelElement::Impl::Storage* TraceAnalysis::Impl::createStorage() const {
    return new Storage(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT + 1);
}

// Copies the raw field, so saving neither resolves a proxy nor drops a dead child. The handle is
// saved, not the child's content. The storage must be one made by createStorage, as the cast is
// unchecked.
void TraceAnalysis::Impl::copyValue(lattix::ModelElement::Impl::Storage* storage,
                                    unsigned long index) const {
    auto* const saved = static_cast<Storage*>(storage);
    switch (index) {
    case OUTPUT:
        saved->m_Output = m_Output;
        return;
    default:
        Analysis::Impl::copyValue(storage, index);
    }
}

// Writes back marked properties only, straight into the field with no announcement. A marked
// property whose saved handle is empty becomes unset again.
void TraceAnalysis::Impl::copyStateFromStorage(lattix::ModelElement::Impl::Storage* storage) {
    // Plain handle assignments that reach nothing of the model, so unlike the classes that
    // restore values and collections no model handle is held.
    auto* const saved = static_cast<Storage*>(storage);
    if (saved->changed(OUTPUT))
        m_Output = saved->m_Output;
    Analysis::Impl::copyStateFromStorage(storage);
}

lattix::meta::Property TraceAnalysis::Impl::getPropertyByIndex(unsigned long index) const {
    if (index >= 1 && index <= PROPERTY_COUNT)
        return propertyAt(index);
    return Analysis::Impl::getPropertyByIndex(index);
}

::tavro::tooling::VariantAnalysisInput TraceAnalysis::Impl::toVariantInput() const {
    // Selects the second alternative, as variant indexes count from 0, and value-initialises it;
    // nothing is copied in from this element.
    return ::tavro::tooling::VariantAnalysisInput(std::in_place_index<1>);
}

// --- Storage -------------------------------------------------------------------------------

TraceAnalysis::Impl::Storage::Storage(boost::uuids::uuid const& id, lattix::Model const& model,
                                      lattix::meta::Class const& metaClass, unsigned long count)
    : Analysis::Impl::Storage(id, model, metaClass, count) {}

TraceAnalysis::Impl::Storage::~Storage() = default;

// The size is tested first, so an index beyond the bits counts as unchanged instead of reaching
// test().
bool TraceAnalysis::Impl::Storage::changed(unsigned long index) const {
    auto& bits = const_cast<Storage*>(this)->changedBits();
    return index < bits.size() && bits.test(index);
}

// Compares which child is held, not its content: going from A to B and back to A clears the mark,
// and ending at B keeps it.
bool TraceAnalysis::Impl::Storage::revertUnchanged(lattix::ModelElement::Impl* element) {
    auto const* const current = static_cast<TraceAnalysis::Impl const*>(element);
    if (changed(OUTPUT) && m_Output.getImpl() == current->m_Output.getImpl())
        changedBits().reset(OUTPUT);
    return Analysis::Impl::Storage::revertUnchanged(element);
}

// The saved handle answers only for a marked property, since an unmarked one may never have been
// saved; the base answers for the rest.
lattix::Value TraceAnalysis::Impl::Storage::getOldValue(P property, Tag tag) const {
    unsigned long const index = indexOf(property);
    if (index != 0 && changed(index)) {
        switch (index) {
        case OUTPUT:
            return model::boxChild(property, m_Output);
        }
    }
    return Analysis::Impl::Storage::getOldValue(property, tag);
}

// --- Builders ------------------------------------------------------------------------------

TraceAnalysis::Impl::BuilderImpl::~BuilderImpl() = default;

bool TraceAnalysis::Impl::BuilderImpl::isSet(unsigned long index) const {
    auto& bits = builder().setBits();
    return index < bits.size() && bits.test(index);
}

// Creates a new element on each call instead of returning a stored one, so cascadeCreation calls
// it once per build.
TraceOutput TraceAnalysis::Impl::BuilderImpl::getOutput() const {
    return model::makeFromChildBuilder<TraceOutput>(builder(), m_Output);
}

unsigned long TraceAnalysis::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const& property,
                                                           lattix::Value const& value) {
    // No value property of its own.
    return Analysis::Impl::BuilderImpl::doSetOrAdd(property, value);
}

// The child is moved from only when it is accepted. A null or unsuitable one stays in the caller's
// pointer, so the base can still be offered it.
unsigned long TraceAnalysis::Impl::BuilderImpl::doSetOrAdd(
    lattix::meta::Property const& property, std::unique_ptr<lattix::ModelElement::Builder>& child) {
    switch (indexOf(property)) {
    case OUTPUT:
        if (model::acceptsChildBuilder(property, child)) {
            doSetOutput(std::move(child));
            return OUTPUT;
        }
        break;
    }
    return Analysis::Impl::BuilderImpl::doSetOrAdd(property, child);
}

TraceAnalysis::Builder::Builder(lattix::Model const& model) : BuilderBase(model) {}

TraceAnalysis::Builder::Builder() = default;

lattix::meta::Class const& TraceAnalysis::Builder::getMetaClass() const {
    return TraceAnalysis::metaClass();
}

// --- Constrainables ------------------------------------------------------------------------

TraceAnalysis::Constrainables::Constrainables(lattix::query::AbstractQuery& query,
                                              lattix::meta::Class const& metaClass,
                                              lattix::query::SearchClassMatchMode mode)
    : Analysis::Constrainables(query, metaClass, mode),
      output(lattix::query::InstanceAttachment(*this), propertyAt(Impl::OUTPUT)) {}

// Starts a query on this class itself; the three-argument form takes the class to search from its
// caller.
TraceAnalysis::Constrainables::Constrainables(
    std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
        queryAndMode)
    : Constrainables(queryAndMode.first, TraceAnalysis::metaClass(), queryAndMode.second) {}

} // namespace tavro::internal::clang
