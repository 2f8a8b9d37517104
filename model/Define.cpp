#include "tavro/internal/clang/Define.hpp"

#include "tavro/internal/clang/model/PropertyTable.hpp"

#include <atomic>

namespace tavro::internal::clang {

/// The own properties in index order: as meta-package members, and as rows (index, field,
/// saved field, typed setter, builder setter).
template <> struct model::Properties<Define> : model::RowNames<Define> {
    static constexpr PropertyMember members[] = {
        &MetaPackage::tavro_internal_clang_Define_Key,
        &MetaPackage::tavro_internal_clang_Define_Value,
    };
    static constexpr auto rows = std::make_tuple(
        value<Define>(I::KEY, &I::m_Key, &S::m_Key, &I::setKey, &B::doSetKey),
        value<Define>(I::VALUE, &I::m_Value, &S::m_Value, &I::setValue, &B::doSetValue));
};

namespace {

using model::MetaPackage;
using Table = model::PropertyTable<Define>;
static_assert(Table::checked());

} // namespace

// --- Handle --------------------------------------------------------------------------------

Define::Define(Impl* impl) : lattix::ModelElement(impl) {}

lattix::meta::Class const& Define::metaClass() {
    return MetaPackage::getInstance()->tavro_internal_clang_Define;
}

void const* Define::Uuid() {
    static char const tag = 0;
    return &tag;
}

Define Define::create(lattix::Model const& model, boost::uuids::uuid const& id) {
    return model::createElement<Define>(model, id);
}

Define::Attribute<std::u16string, false>& Define::key() {
    static Attribute<std::u16string, false> constrainable({}, Table::propertyAt(Impl::KEY));
    return constrainable;
}

Define::Attribute<std::u16string, true>& Define::value() {
    static Attribute<std::u16string, true> constrainable({}, Table::propertyAt(Impl::VALUE));
    return constrainable;
}

// --- Impl: construction --------------------------------------------------------------------

Define::Impl::Impl(lattix::Model const& model, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(model, id) {}

Define::Impl::Impl(BuilderImpl& builder, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(builder.builder(), id), m_Key(builder.getKey()),
      m_Value(builder.getValue()) {}

Define Define::Impl::This() const {
    return Define(const_cast<Impl*>(this));
}

// --- Impl: typed setters -------------------------------------------------------------------

void Define::Impl::setKey(std::u16string const& key) {
    model::assignProperty(*this, KEY, m_Key, key);
}

void Define::Impl::setValue(boost::optional<std::u16string> const& value) {
    model::assignProperty(*this, VALUE, m_Value, value);
}

void Define::Impl::cascadeCreation(BuilderImpl&) {}

// --- Impl: virtual slots -------------------------------------------------------------------

Define::Impl::~Impl() {
    m_refCount.store(REFCOUNT_DELETING);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

lattix::meta::Class const& Define::Impl::getMetaClass() const {
    return Define::metaClass();
}

bool Define::Impl::hasPropertyValue(P property, Tag tag) const {
    return Table::hasPropertyValue(*this, property, [&] {
        return lattix::ModelElement::Impl::hasPropertyValue(property, tag);
    });
}

lattix::Value Define::Impl::getPropertyValue(P property, Tag tag) const {
    return Table::getPropertyValue(*this, property, tag, [&] {
        return lattix::ModelElement::Impl::getPropertyValue(property, tag);
    });
}

void Define::Impl::setPropertyValue(P property, V value, Tag tag) {
    Table::setPropertyValue(*this, property, value, tag, [&] {
        lattix::ModelElement::Impl::setPropertyValue(property, value, tag);
    });
}

void Define::Impl::doDestroy(bool a, bool b) {
    lattix::ModelElement::Impl::doDestroy(a, b);
}

void Define::Impl::inverseAdd(E element, P property) {
    lattix::ModelElement::Impl::inverseAdd(element, property);
}

void Define::Impl::inverseRemove(E element, P property) {
    lattix::ModelElement::Impl::inverseRemove(element, property);
}

bool Define::Impl::inverseContainsProxyTo(E element, P property) const {
    return lattix::ModelElement::Impl::inverseContainsProxyTo(element, property);
}

void Define::Impl::disassociateIncoming() {}

void Define::Impl::convertReferencesToProxies(bool, boost::optional<lattix::ProxyId>&) {}

void Define::Impl::basicDisassociateAll() {}

lattix::ModelElement::Impl::Changes* Define::Impl::createChanges() const {
    return new Changes(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT);
}

lattix::ModelElement::Impl::Storage* Define::Impl::createStorage() const {
    return new Storage(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT + 1);
}

void Define::Impl::copyValue(lattix::ModelElement::Impl::Storage* storage,
                             unsigned long index) const {
    Table::copyValue(*this, *static_cast<Storage*>(storage), index,
                     [&] { lattix::ModelElement::Impl::copyValue(storage, index); });
}

void Define::Impl::copyStateFromStorage(lattix::ModelElement::Impl::Storage* storage) {
    // Held for the whole restore, as in every class that restores values: emptying and
    // refilling a collection or map reaches the model's change log through this element.
    lattix::Model const keep = getModel();
    Table::copyStateFromStorage(*this, *static_cast<Storage*>(storage));
    lattix::ModelElement::Impl::copyStateFromStorage(storage);
}

lattix::meta::Property Define::Impl::getPropertyByIndex(unsigned long index) const {
    return Table::getPropertyByIndex(
        index, [&] { return lattix::ModelElement::Impl::getPropertyByIndex(index); });
}

// --- Storage -------------------------------------------------------------------------------

Define::Impl::Storage::Storage(boost::uuids::uuid const& id, lattix::Model const& model,
                               lattix::meta::Class const& metaClass, unsigned long count)
    : lattix::ModelElement::Impl::Storage(id, model, metaClass, count) {}

Define::Impl::Storage::~Storage() = default;

bool Define::Impl::Storage::changed(unsigned long index) const {
    return model::changed(*this, index);
}

bool Define::Impl::Storage::revertUnchanged(lattix::ModelElement::Impl* element) {
    Table::revertUnchanged(*this, *static_cast<Define::Impl const*>(element));
    return lattix::ModelElement::Impl::Storage::revertUnchanged(element);
}

lattix::Value Define::Impl::Storage::getOldValue(P property, Tag tag) const {
    return Table::getOldValue(*this, property, [&] {
        return lattix::ModelElement::Impl::Storage::getOldValue(property, tag);
    });
}

// --- Builders ------------------------------------------------------------------------------

Define::Impl::BuilderImpl::~BuilderImpl() = default;

bool Define::Impl::BuilderImpl::isSet(unsigned long index) const {
    return model::isSet(*this, index);
}

std::u16string Define::Impl::BuilderImpl::getKey() const {
    return isSet(KEY) ? m_Key : std::u16string();
}

boost::optional<std::u16string> Define::Impl::BuilderImpl::getValue() const {
    return isSet(VALUE) ? m_Value : boost::none;
}

unsigned long Define::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const& property,
                                                    lattix::Value const& value) {
    return Table::doSetOrAdd(*this, property, value);
}

unsigned long
Define::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const&,
                                      std::unique_ptr<lattix::ModelElement::Builder>&) {
    return model::NOT_SERVED;
}

Define::Builder::Builder(lattix::Model const& model) : BuilderBase(model) {}

Define::Builder::Builder() = default;

lattix::meta::Class const& Define::Builder::getMetaClass() const {
    return Define::metaClass();
}

Define::Builder& Define::Builder::setKey(std::u16string const& key) {
    markSet(Impl::KEY);
    doSetKey(key);
    return *this;
}

Define::Builder& Define::Builder::setValue(boost::optional<std::u16string> const& value) {
    markSet(Impl::VALUE);
    doSetValue(value);
    return *this;
}

// --- Constrainables ------------------------------------------------------------------------

Define::Constrainables::Constrainables(lattix::query::AbstractQuery& query,
                                       lattix::meta::Class const& metaClass,
                                       lattix::query::SearchClassMatchMode mode)
    : lattix::ModelElement::Constrainables(query, metaClass, mode),
      key(lattix::query::InstanceAttachment(*this), Table::propertyAt(Impl::KEY)),
      value(lattix::query::InstanceAttachment(*this), Table::propertyAt(Impl::VALUE)) {}

Define::Constrainables::Constrainables(
    std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
        queryAndMode)
    : Constrainables(queryAndMode.first, Define::metaClass(), queryAndMode.second) {}

} // namespace tavro::internal::clang
