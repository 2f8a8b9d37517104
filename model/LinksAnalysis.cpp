/*
 * Implements an element with two single child slots, Input and Output, across its handle, live
 * state, saved copy and builder. The table below turns a property into an index; the reflective
 * operations switch on that index and pass what they do not know to Analysis. Typed setters,
 * reflection and creation all work on the same two handle fields, and Storage keeps copies of them
 * with changed bits for restoring and for old values. An element made from a builder starts
 * without children; BuilderBase then calls cascadeCreation to make and attach them.
 */
#include "tavro/internal/clang/LinksAnalysis.hpp"

#include "tavro/internal/clang/model/ElementSupport.hpp"
#include "tavro/internal/clang/model/SingleContainment.hpp"

#include <atomic>

namespace tavro::internal::clang {

namespace {

using model::MetaPackage;

/// The own properties in index order.
constexpr model::PropertyMember PROPERTIES[] = {
    &MetaPackage::tavro_internal_clang_LinksAnalysis_Input,
    &MetaPackage::tavro_internal_clang_LinksAnalysis_Output,
};
// PROPERTY_COUNT also sizes the builder's bits and the storage, so a property added to the table
// alone, or to the count alone, stops the build here.
static_assert(std::size(PROPERTIES) == LinksAnalysis::Impl::PROPERTY_COUNT);

// Input gives 1, Output 2 and a property of another class 0; 0 matches no case in the switches
// below, so such a property goes on to the base.
unsigned long indexOf(lattix::meta::Property const& property) {
    return model::ownIndex(property, PROPERTIES);
}

// There is no range check: the table is read at index - 1, so 0 would read outside it. Callers
// pass a named index or test the range first, as getPropertyByIndex does.
lattix::meta::Property const& propertyAt(unsigned long index) {
    return model::ownProperty(index, PROPERTIES);
}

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
    // Built at the first call, not at load time, because propertyAt needs the meta-package
    // instance; later calls return the same object.
    static Relation<LinksInput> constrainable({}, propertyAt(Impl::INPUT));
    return constrainable;
}

LinksAnalysis::Relation<LinksOutput>& LinksAnalysis::output() {
    static Relation<LinksOutput> constrainable({}, propertyAt(Impl::OUTPUT));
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
    model::assignChild(*this, INPUT, propertyAt(INPUT), m_Input, input);
}

LinksInput LinksAnalysis::Impl::createIntoInput(LinksInput::BuilderWrapper wrapper,
                                                boost::uuids::uuid const& id) {
    // createInto runs this store step after the child is made and before it commits, so making and
    // attaching the child share one transaction.
    return model::createInto(*this, wrapper, id,
                             [this](LinksInput const& input) { setInput(input); });
}

LinksOutput LinksAnalysis::Impl::getOutput() const {
    return model::readChild(*this, m_Output);
}

void LinksAnalysis::Impl::setOutput(LinksOutput const& output) {
    model::assignChild(*this, OUTPUT, propertyAt(OUTPUT), m_Output, output);
}

LinksOutput LinksAnalysis::Impl::createIntoOutput(LinksOutput::BuilderWrapper wrapper,
                                                  boost::uuids::uuid const& id) {
    return model::createInto(*this, wrapper, id,
                             [this](LinksOutput const& output) { setOutput(output); });
}

// BuilderBase calls this after notifyCreated, and not at all when its flag is set. A child comes
// into being only here, when getInput or getOutput runs its pending builder; the bit test keeps an
// unset slot from being assigned. The order is Input, Output, then whatever Analysis adds.
void LinksAnalysis::Impl::cascadeCreation(BuilderImpl& builder) {
    if (builder.isSet(INPUT))
        setInput(builder.getInput());
    if (builder.isSet(OUTPUT))
        setOutput(builder.getOutput());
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
    switch (indexOf(property)) {
    case INPUT:
        return hasInput();
    case OUTPUT:
        return hasOutput();
    default:
        return Analysis::Impl::hasPropertyValue(property, tag);
    }
}

lattix::Value LinksAnalysis::Impl::getPropertyValue(P property, Tag tag) const {
    // The tag is judged once. The conditionals below evaluate only one side, so a tag such as
    // IN_MEMORY_ONLY boxes the stored handle without going through getInput.
    bool const resolve = model::resolvesProxies(tag);
    switch (indexOf(property)) {
    case INPUT:
        return model::boxChild(property, resolve ? getInput() : m_Input);
    case OUTPUT:
        return model::boxChild(property, resolve ? getOutput() : m_Output);
    default:
        return Analysis::Impl::getPropertyValue(property, tag);
    }
}

void LinksAnalysis::Impl::setPropertyValue(P property, V value, Tag tag) {
    switch (indexOf(property)) {
    case INPUT:
        model::assignChildValue(*this, INPUT, property, m_Input, value, tag);
        return;
    case OUTPUT:
        model::assignChildValue(*this, OUTPUT, property, m_Output, value, tag);
        return;
    default:
        Analysis::Impl::setPropertyValue(property, value, tag);
    }
}

void LinksAnalysis::Impl::doDestroy(bool a, bool b) {
    model::destroyChild(*this, INPUT, m_Input, a, b);
    model::destroyChild(*this, OUTPUT, m_Output, a, b);
    Analysis::Impl::doDestroy(a, b);
}

void LinksAnalysis::Impl::inverseAdd(E element, P property) {
    switch (indexOf(property)) {
    case INPUT:
        // The change is announced before the field is touched, so the old handle is still in
        // m_Input at that moment. This function opens no transaction of its own, unlike
        // createIntoInput.
        notifyModifying(INPUT);
        basicSetInput(LinksInput(element));
        return;
    case OUTPUT:
        notifyModifying(OUTPUT);
        basicSetOutput(LinksOutput(element));
        return;
    default:
        Analysis::Impl::inverseAdd(element, property);
    }
}

// Each slot holds one child, so removal stores an empty handle. The element is not compared with
// the current child; it matters only for the base call.
void LinksAnalysis::Impl::inverseRemove(E element, P property) {
    switch (indexOf(property)) {
    case INPUT:
        notifyModifying(INPUT);
        basicSetInput(LinksInput());
        return;
    case OUTPUT:
        notifyModifying(OUTPUT);
        basicSetOutput(LinksOutput());
        return;
    default:
        Analysis::Impl::inverseRemove(element, property);
    }
}

bool LinksAnalysis::Impl::inverseContainsProxyTo(E element, P property) const {
    return Analysis::Impl::inverseContainsProxyTo(element, property);
}

void LinksAnalysis::Impl::disassociateIncoming() {}

void LinksAnalysis::Impl::convertReferencesToProxies(bool, boost::optional<lattix::ProxyId>&) {}

void LinksAnalysis::Impl::basicDisassociateAll() {
    basicSetInput(LinksInput());
    basicSetOutput(LinksOutput());
}

lattix::ModelElement::Impl::Changes* LinksAnalysis::Impl::createChanges() const {
    return new Changes(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT);
}

lattix::ModelElement::Impl::Storage* LinksAnalysis::Impl::createStorage() const {
    // Own indices are 1 and 2, so a bit set that reaches index 2 needs three places:
    // PROPERTY_COUNT + 1, with bit 0 left unused. createChanges takes the plain count.
    return new Storage(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT + 1);
}

void LinksAnalysis::Impl::copyValue(lattix::ModelElement::Impl::Storage* storage,
                                    unsigned long index) const {
    // The cast is unchecked, so the storage must be one that createStorage of this class made. The
    // handle is copied as it stands, without going through readChild.
    auto* const saved = static_cast<Storage*>(storage);
    switch (index) {
    case INPUT:
        saved->m_Input = m_Input;
        return;
    case OUTPUT:
        saved->m_Output = m_Output;
        return;
    default:
        Analysis::Impl::copyValue(storage, index);
    }
}

void LinksAnalysis::Impl::copyStateFromStorage(lattix::ModelElement::Impl::Storage* storage) {
    // Plain handle assignments that reach nothing of the model, so unlike the classes that
    // restore values and collections no model handle is held.
    auto* const saved = static_cast<Storage*>(storage);
    // A saved field counts only where its bit is set; without the test an unchanged slot would be
    // overwritten by a handle that was never saved for it.
    if (saved->changed(INPUT))
        m_Input = saved->m_Input;
    if (saved->changed(OUTPUT))
        m_Output = saved->m_Output;
    Analysis::Impl::copyStateFromStorage(storage);
}

lattix::meta::Property LinksAnalysis::Impl::getPropertyByIndex(unsigned long index) const {
    // With two properties, 1 and 2 are answered here, while 0 and anything from 3 upward go to the
    // base.
    if (index >= 1 && index <= PROPERTY_COUNT)
        return propertyAt(index);
    return Analysis::Impl::getPropertyByIndex(index);
}

::tavro::tooling::VariantAnalysisInput LinksAnalysis::Impl::toVariantInput() const {
    // Alternative 0 is picked by position and built from no arguments, so nothing of this
    // element's children goes into it. Reordering the variant's alternatives would change the
    // result.
    return ::tavro::tooling::VariantAnalysisInput(std::in_place_index<0>);
}

// --- Storage -------------------------------------------------------------------------------

LinksAnalysis::Impl::Storage::Storage(boost::uuids::uuid const& id, lattix::Model const& model,
                                      lattix::meta::Class const& metaClass, unsigned long count)
    : Analysis::Impl::Storage(id, model, metaClass, count) {}

LinksAnalysis::Impl::Storage::~Storage() = default;

bool LinksAnalysis::Impl::Storage::changed(unsigned long index) const {
    auto& bits = const_cast<Storage*>(this)->changedBits();
    return index < bits.size() && bits.test(index);
}

bool LinksAnalysis::Impl::Storage::revertUnchanged(lattix::ModelElement::Impl* element) {
    auto const* const current = static_cast<LinksAnalysis::Impl const*>(element);
    // Drops the bit when the slot is back at the same Impl, for example after child A was replaced
    // by B and then A was set again. Identity is compared, not content, and two empty handles
    // count as equal. The base runs last and supplies the return value.
    if (changed(INPUT) && m_Input.getImpl() == current->m_Input.getImpl())
        changedBits().reset(INPUT);
    if (changed(OUTPUT) && m_Output.getImpl() == current->m_Output.getImpl())
        changedBits().reset(OUTPUT);
    return Analysis::Impl::Storage::revertUnchanged(element);
}

lattix::Value LinksAnalysis::Impl::Storage::getOldValue(P property, Tag tag) const {
    unsigned long const index = indexOf(property);
    // An own property whose bit is clear has no old value here and goes to the base like a foreign
    // one. Old children are boxed from the saved handle, whatever the tag says.
    if (index != 0 && changed(index)) {
        switch (index) {
        case INPUT:
            return model::boxChild(property, m_Input);
        case OUTPUT:
            return model::boxChild(property, m_Output);
        }
    }
    return Analysis::Impl::Storage::getOldValue(property, tag);
}

// --- Builders ------------------------------------------------------------------------------

// The child builders go first, Output before Input.
LinksAnalysis::Impl::BuilderImpl::~BuilderImpl() = default;

bool LinksAnalysis::Impl::BuilderImpl::isSet(unsigned long index) const {
    auto& bits = builder().setBits();
    return index < bits.size() && bits.test(index);
}

// Makes the child from its pending builder, so this is a creation step and not a plain getter;
// cascadeCreation asks for it only when the bit is set.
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
    switch (indexOf(property)) {
    case INPUT:
        // A refused builder is not moved: the break leads to the base call with the child still in
        // the caller's pointer. An accepted one is handed to the pending state, and the returned
        // index makes BuilderBase set the bit that cascadeCreation tests.
        if (model::acceptsChildBuilder(property, child)) {
            doSetInput(std::move(child));
            return INPUT;
        }
        break;
    case OUTPUT:
        if (model::acceptsChildBuilder(property, child)) {
            doSetOutput(std::move(child));
            return OUTPUT;
        }
        break;
    }
    return Analysis::Impl::BuilderImpl::doSetOrAdd(property, child);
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
      input(lattix::query::InstanceAttachment(*this), propertyAt(Impl::INPUT)),
      output(lattix::query::InstanceAttachment(*this), propertyAt(Impl::OUTPUT)) {}

// Supplies this class's own meta-class. The three-argument form takes it as a parameter so that a
// subclass can pass its own, as this class does toward Analysis.
LinksAnalysis::Constrainables::Constrainables(
    std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
        queryAndMode)
    : Constrainables(queryAndMode.first, LinksAnalysis::metaClass(), queryAndMode.second) {}

} // namespace tavro::internal::clang
