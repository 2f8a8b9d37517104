#include "tavro/internal/clang/LinksAnalysis.hpp"

#include "tavro/internal/clang/model/PropertyTable.hpp"
#include "tavro/internal/clang/model/SingleContainment.hpp"

#include <atomic>

namespace tavro::internal::clang {

/// The own properties in index order: as meta-package members, and as rows (index, field,
/// saved field, typed setter, builder setter, the child the builder makes).
template <> struct model::Properties<LinksAnalysis> : model::RowNames<LinksAnalysis> {
    static constexpr PropertyMember members[] = {
        &MetaPackage::tavro_internal_clang_LinksAnalysis_Input,
        &MetaPackage::tavro_internal_clang_LinksAnalysis_Output,
    };
    static constexpr auto rows =
        std::make_tuple(child<LinksAnalysis>(I::INPUT, &I::m_Input, &S::m_Input, &I::setInput,
                                             &B::doSetInput, &B::getInput),
                        child<LinksAnalysis>(I::OUTPUT, &I::m_Output, &S::m_Output, &I::setOutput,
                                             &B::doSetOutput, &B::getOutput));
};

namespace {

using model::MetaPackage;
using Table = model::PropertyTable<LinksAnalysis>;
static_assert(Table::checked());

} // namespace

// --- Handle --------------------------------------------------------------------------------

LinksAnalysis::LinksAnalysis(Impl* impl) : Analysis(impl) {}

lattix::meta::Class const& LinksAnalysis::metaClass() {
    return MetaPackage::getInstance()->tavro_internal_clang_LinksAnalysis;
}

void const* LinksAnalysis::Uuid() {
    static char const tag = 0;
    return &tag;
}

LinksAnalysis LinksAnalysis::create(lattix::Model const& model, boost::uuids::uuid const& id) {
    return model::createElement<LinksAnalysis>(model, id);
}

LinksAnalysis::Relation<LinksInput>& LinksAnalysis::input() {
    static Relation<LinksInput> constrainable({}, Table::propertyAt(Impl::INPUT));
    return constrainable;
}

LinksAnalysis::Relation<LinksOutput>& LinksAnalysis::output() {
    static Relation<LinksOutput> constrainable({}, Table::propertyAt(Impl::OUTPUT));
    return constrainable;
}

// --- Impl: construction --------------------------------------------------------------------

LinksAnalysis::Impl::Impl(lattix::Model const& model, boost::uuids::uuid const& id)
    : Analysis::Impl(model, id) {}

// The children arrive after creation, through the cascade.
LinksAnalysis::Impl::Impl(BuilderImpl& builder, boost::uuids::uuid const& id)
    : Analysis::Impl(builder, id) {}

LinksAnalysis LinksAnalysis::Impl::This() const {
    return LinksAnalysis(const_cast<Impl*>(this));
}

// --- Impl: typed accessors -----------------------------------------------------------------

LinksInput LinksAnalysis::Impl::getInput() const {
    return model::readChild(*this, m_Input);
}

void LinksAnalysis::Impl::setInput(LinksInput const& input) {
    model::assignChild(*this, INPUT, Table::propertyAt(INPUT), m_Input, input);
}

LinksInput LinksAnalysis::Impl::createIntoInput(LinksInput::BuilderWrapper wrapper,
                                                boost::uuids::uuid const& id) {
    return model::createInto(*this, wrapper, id,
                             [this](LinksInput const& input) { setInput(input); });
}

LinksOutput LinksAnalysis::Impl::getOutput() const {
    return model::readChild(*this, m_Output);
}

void LinksAnalysis::Impl::setOutput(LinksOutput const& output) {
    model::assignChild(*this, OUTPUT, Table::propertyAt(OUTPUT), m_Output, output);
}

LinksOutput LinksAnalysis::Impl::createIntoOutput(LinksOutput::BuilderWrapper wrapper,
                                                  boost::uuids::uuid const& id) {
    return model::createInto(*this, wrapper, id,
                             [this](LinksOutput const& output) { setOutput(output); });
}

void LinksAnalysis::Impl::cascadeCreation(BuilderImpl& builder) {
    Table::cascadeCreation(*this, builder);
    Analysis::Impl::cascadeCreation(builder);
}

// --- Impl: virtual slots -------------------------------------------------------------------

LinksAnalysis::Impl::~Impl() {
    // The children are released after this body, Output first.
    m_refCount.store(REFCOUNT_DELETING);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

lattix::meta::Class const& LinksAnalysis::Impl::getMetaClass() const {
    return LinksAnalysis::metaClass();
}

bool LinksAnalysis::Impl::hasPropertyValue(P property, Tag tag) const {
    return Table::hasPropertyValue(*this, property,
                                   [&] { return Analysis::Impl::hasPropertyValue(property, tag); });
}

lattix::Value LinksAnalysis::Impl::getPropertyValue(P property, Tag tag) const {
    return Table::getPropertyValue(*this, property, tag,
                                   [&] { return Analysis::Impl::getPropertyValue(property, tag); });
}

void LinksAnalysis::Impl::setPropertyValue(P property, V value, Tag tag) {
    Table::setPropertyValue(*this, property, value, tag,
                            [&] { Analysis::Impl::setPropertyValue(property, value, tag); });
}

void LinksAnalysis::Impl::doDestroy(bool a, bool b) {
    Table::doDestroy(*this, a, b);
    Analysis::Impl::doDestroy(a, b);
}

void LinksAnalysis::Impl::inverseAdd(E element, P property) {
    Table::inverseAdd(*this, element, property,
                      [&] { Analysis::Impl::inverseAdd(element, property); });
}

void LinksAnalysis::Impl::inverseRemove(E element, P property) {
    Table::inverseRemove(*this, element, property,
                         [&] { Analysis::Impl::inverseRemove(element, property); });
}

bool LinksAnalysis::Impl::inverseContainsProxyTo(E element, P property) const {
    return Analysis::Impl::inverseContainsProxyTo(element, property);
}

void LinksAnalysis::Impl::disassociateIncoming() {}

void LinksAnalysis::Impl::convertReferencesToProxies(bool, boost::optional<lattix::ProxyId>&) {}

void LinksAnalysis::Impl::basicDisassociateAll() {
    Table::basicDisassociateAll(*this);
}

lattix::ModelElement::Impl::Changes* LinksAnalysis::Impl::createChanges() const {
    return new Changes(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT);
}

lattix::ModelElement::Impl::Storage* LinksAnalysis::Impl::createStorage() const {
    return new Storage(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT + 1);
}

void LinksAnalysis::Impl::copyValue(lattix::ModelElement::Impl::Storage* storage,
                                    unsigned long index) const {
    Table::copyValue(*this, *static_cast<Storage*>(storage), index,
                     [&] { Analysis::Impl::copyValue(storage, index); });
}

void LinksAnalysis::Impl::copyStateFromStorage(lattix::ModelElement::Impl::Storage* storage) {
    // The rows restore plain child handles, which reach nothing of the model, so unlike the
    // classes that restore values and collections no model handle is held.
    Table::copyStateFromStorage(*this, *static_cast<Storage*>(storage));
    Analysis::Impl::copyStateFromStorage(storage);
}

lattix::meta::Property LinksAnalysis::Impl::getPropertyByIndex(unsigned long index) const {
    return Table::getPropertyByIndex(index,
                                     [&] { return Analysis::Impl::getPropertyByIndex(index); });
}

::tavro::tooling::VariantAnalysisInput LinksAnalysis::Impl::toVariantInput() const {
    return ::tavro::tooling::VariantAnalysisInput(std::in_place_index<0>);
}

// --- Storage -------------------------------------------------------------------------------

LinksAnalysis::Impl::Storage::Storage(boost::uuids::uuid const& id, lattix::Model const& model,
                                      lattix::meta::Class const& metaClass, unsigned long count)
    : Analysis::Impl::Storage(id, model, metaClass, count) {}

LinksAnalysis::Impl::Storage::~Storage() = default;

bool LinksAnalysis::Impl::Storage::changed(unsigned long index) const {
    return model::changed(*this, index);
}

bool LinksAnalysis::Impl::Storage::revertUnchanged(lattix::ModelElement::Impl* element) {
    Table::revertUnchanged(*this, *static_cast<LinksAnalysis::Impl const*>(element));
    return Analysis::Impl::Storage::revertUnchanged(element);
}

lattix::Value LinksAnalysis::Impl::Storage::getOldValue(P property, Tag tag) const {
    return Table::getOldValue(*this, property,
                              [&] { return Analysis::Impl::Storage::getOldValue(property, tag); });
}

// --- Builders ------------------------------------------------------------------------------

// The child builders go first, Output before Input.
LinksAnalysis::Impl::BuilderImpl::~BuilderImpl() = default;

bool LinksAnalysis::Impl::BuilderImpl::isSet(unsigned long index) const {
    return model::isSet(*this, index);
}

LinksInput LinksAnalysis::Impl::BuilderImpl::getInput() const {
    return model::makeFromChildBuilder<LinksInput>(builder(), m_Input);
}

LinksOutput LinksAnalysis::Impl::BuilderImpl::getOutput() const {
    return model::makeFromChildBuilder<LinksOutput>(builder(), m_Output);
}

unsigned long LinksAnalysis::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const& property,
                                                           lattix::Value const& value) {
    // No value property of its own.
    return Analysis::Impl::BuilderImpl::doSetOrAdd(property, value);
}

unsigned long LinksAnalysis::Impl::BuilderImpl::doSetOrAdd(
    lattix::meta::Property const& property, std::unique_ptr<lattix::ModelElement::Builder>& child) {
    return Table::doSetOrAdd(*this, property, child, [&] {
        return Analysis::Impl::BuilderImpl::doSetOrAdd(property, child);
    });
}

LinksAnalysis::Builder::Builder(lattix::Model const& model) : BuilderBase(model) {}

LinksAnalysis::Builder::Builder() = default;

lattix::meta::Class const& LinksAnalysis::Builder::getMetaClass() const {
    return LinksAnalysis::metaClass();
}

// --- Constrainables ------------------------------------------------------------------------

LinksAnalysis::Constrainables::Constrainables(lattix::query::AbstractQuery& query,
                                              lattix::meta::Class const& metaClass,
                                              lattix::query::SearchClassMatchMode mode)
    : Analysis::Constrainables(query, metaClass, mode),
      input(lattix::query::InstanceAttachment(*this), Table::propertyAt(Impl::INPUT)),
      output(lattix::query::InstanceAttachment(*this), Table::propertyAt(Impl::OUTPUT)) {}

LinksAnalysis::Constrainables::Constrainables(
    std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
        queryAndMode)
    : Constrainables(queryAndMode.first, LinksAnalysis::metaClass(), queryAndMode.second) {}

} // namespace tavro::internal::clang
