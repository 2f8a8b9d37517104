#include "tavro/internal/clang/TraceAnalysis.hpp"

#include "tavro/internal/clang/model/PropertyTable.hpp"
#include "tavro/internal/clang/model/SingleContainment.hpp"

#include <atomic>

namespace tavro::internal::clang {

/// The own properties in index order: as meta-package members, and as rows (index, field,
/// saved field, typed setter, builder setter, the child the builder makes).
template <> struct model::Properties<TraceAnalysis> : model::RowNames<TraceAnalysis> {
    static constexpr PropertyMember members[] = {
        &MetaPackage::tavro_internal_clang_TraceAnalysis_Output,
    };
    static constexpr auto rows = std::make_tuple(child<TraceAnalysis>(
        I::OUTPUT, &I::m_Output, &S::m_Output, &I::setOutput, &B::doSetOutput, &B::getOutput));
};

namespace {

using model::MetaPackage;
using Table = model::PropertyTable<TraceAnalysis>;
static_assert(Table::checked());

} // namespace

// --- Handle --------------------------------------------------------------------------------

TraceAnalysis::TraceAnalysis(Impl* impl) : Analysis(impl) {}

lattix::meta::Class const& TraceAnalysis::metaClass() {
    return MetaPackage::getInstance()->tavro_internal_clang_TraceAnalysis;
}

void const* TraceAnalysis::Uuid() {
    static char const tag = 0;
    return &tag;
}

TraceAnalysis TraceAnalysis::create(lattix::Model const& model, boost::uuids::uuid const& id) {
    return model::createElement<TraceAnalysis>(model, id);
}

TraceAnalysis::Relation<TraceOutput>& TraceAnalysis::output() {
    static Relation<TraceOutput> constrainable({}, Table::propertyAt(Impl::OUTPUT));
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

void TraceAnalysis::Impl::setOutput(TraceOutput const& output) {
    model::assignChild(*this, OUTPUT, Table::propertyAt(OUTPUT), m_Output, output);
}

TraceOutput TraceAnalysis::Impl::createIntoOutput(TraceOutput::BuilderWrapper wrapper,
                                                  boost::uuids::uuid const& id) {
    return model::createInto(*this, wrapper, id,
                             [this](TraceOutput const& output) { setOutput(output); });
}

void TraceAnalysis::Impl::cascadeCreation(BuilderImpl& builder) {
    Table::cascadeCreation(*this, builder);
    Analysis::Impl::cascadeCreation(builder);
}

// --- Impl: virtual slots -------------------------------------------------------------------

TraceAnalysis::Impl::~Impl() {
    // The child is released after this body.
    m_refCount.store(REFCOUNT_DELETING);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

lattix::meta::Class const& TraceAnalysis::Impl::getMetaClass() const {
    return TraceAnalysis::metaClass();
}

bool TraceAnalysis::Impl::hasPropertyValue(P property, Tag tag) const {
    return Table::hasPropertyValue(*this, property,
                                   [&] { return Analysis::Impl::hasPropertyValue(property, tag); });
}

lattix::Value TraceAnalysis::Impl::getPropertyValue(P property, Tag tag) const {
    return Table::getPropertyValue(*this, property, tag,
                                   [&] { return Analysis::Impl::getPropertyValue(property, tag); });
}

void TraceAnalysis::Impl::setPropertyValue(P property, V value, Tag tag) {
    Table::setPropertyValue(*this, property, value, tag,
                            [&] { Analysis::Impl::setPropertyValue(property, value, tag); });
}

void TraceAnalysis::Impl::doDestroy(bool a, bool b) {
    Table::doDestroy(*this, a, b);
    Analysis::Impl::doDestroy(a, b);
}

void TraceAnalysis::Impl::inverseAdd(E element, P property) {
    Table::inverseAdd(*this, element, property,
                      [&] { Analysis::Impl::inverseAdd(element, property); });
}

void TraceAnalysis::Impl::inverseRemove(E element, P property) {
    Table::inverseRemove(*this, element, property,
                         [&] { Analysis::Impl::inverseRemove(element, property); });
}

bool TraceAnalysis::Impl::inverseContainsProxyTo(E element, P property) const {
    return Analysis::Impl::inverseContainsProxyTo(element, property);
}

void TraceAnalysis::Impl::disassociateIncoming() {}

void TraceAnalysis::Impl::convertReferencesToProxies(bool, boost::optional<lattix::ProxyId>&) {}

void TraceAnalysis::Impl::basicDisassociateAll() {
    Table::basicDisassociateAll(*this);
}

lattix::ModelElement::Impl::Changes* TraceAnalysis::Impl::createChanges() const {
    return new Changes(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT);
}

lattix::ModelElement::Impl::Storage* TraceAnalysis::Impl::createStorage() const {
    return new Storage(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT + 1);
}

void TraceAnalysis::Impl::copyValue(lattix::ModelElement::Impl::Storage* storage,
                                    unsigned long index) const {
    Table::copyValue(*this, *static_cast<Storage*>(storage), index,
                     [&] { Analysis::Impl::copyValue(storage, index); });
}

void TraceAnalysis::Impl::copyStateFromStorage(lattix::ModelElement::Impl::Storage* storage) {
    // The rows restore plain child handles, which reach nothing of the model, so unlike the
    // classes that restore values and collections no model handle is held.
    Table::copyStateFromStorage(*this, *static_cast<Storage*>(storage));
    Analysis::Impl::copyStateFromStorage(storage);
}

lattix::meta::Property TraceAnalysis::Impl::getPropertyByIndex(unsigned long index) const {
    return Table::getPropertyByIndex(index,
                                     [&] { return Analysis::Impl::getPropertyByIndex(index); });
}

::tavro::tooling::VariantAnalysisInput TraceAnalysis::Impl::toVariantInput() const {
    return ::tavro::tooling::VariantAnalysisInput(std::in_place_index<1>);
}

// --- Storage -------------------------------------------------------------------------------

TraceAnalysis::Impl::Storage::Storage(boost::uuids::uuid const& id, lattix::Model const& model,
                                      lattix::meta::Class const& metaClass, unsigned long count)
    : Analysis::Impl::Storage(id, model, metaClass, count) {}

TraceAnalysis::Impl::Storage::~Storage() = default;

bool TraceAnalysis::Impl::Storage::changed(unsigned long index) const {
    return model::changed(*this, index);
}

bool TraceAnalysis::Impl::Storage::revertUnchanged(lattix::ModelElement::Impl* element) {
    Table::revertUnchanged(*this, *static_cast<TraceAnalysis::Impl const*>(element));
    return Analysis::Impl::Storage::revertUnchanged(element);
}

lattix::Value TraceAnalysis::Impl::Storage::getOldValue(P property, Tag tag) const {
    return Table::getOldValue(*this, property,
                              [&] { return Analysis::Impl::Storage::getOldValue(property, tag); });
}

// --- Builders ------------------------------------------------------------------------------

TraceAnalysis::Impl::BuilderImpl::~BuilderImpl() = default;

bool TraceAnalysis::Impl::BuilderImpl::isSet(unsigned long index) const {
    return model::isSet(*this, index);
}

TraceOutput TraceAnalysis::Impl::BuilderImpl::getOutput() const {
    return model::makeFromChildBuilder<TraceOutput>(builder(), m_Output);
}

unsigned long TraceAnalysis::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const& property,
                                                           lattix::Value const& value) {
    // No value property of its own.
    return Analysis::Impl::BuilderImpl::doSetOrAdd(property, value);
}

unsigned long TraceAnalysis::Impl::BuilderImpl::doSetOrAdd(
    lattix::meta::Property const& property, std::unique_ptr<lattix::ModelElement::Builder>& child) {
    return Table::doSetOrAdd(*this, property, child, [&] {
        return Analysis::Impl::BuilderImpl::doSetOrAdd(property, child);
    });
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
      output(lattix::query::InstanceAttachment(*this), Table::propertyAt(Impl::OUTPUT)) {}

TraceAnalysis::Constrainables::Constrainables(
    std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
        queryAndMode)
    : Constrainables(queryAndMode.first, TraceAnalysis::metaClass(), queryAndMode.second) {}

} // namespace tavro::internal::clang
