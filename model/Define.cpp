/*
 * Implements a model element with two string properties: a key that is present at all times and a
 * value that may be absent. Each own property has an index, and the generic slots switch on that
 * index and leave unknown properties to the base class. Builder values reach the fields through
 * getters that check a set bit, and later changes go through assignProperty. Storage keeps earlier
 * values along with bits that tell which of them count, and both restoring and reading old values
 * obey those bits.
 */
#include "tavro/internal/clang/Define.hpp"

#include "tavro/internal/clang/model/ElementSupport.hpp"

#include <atomic>

namespace tavro::internal::clang {

namespace {

using model::MetaPackage;

/// The own properties in index order.
constexpr model::PropertyMember PROPERTIES[] = {
    &MetaPackage::tavro_internal_clang_Define_Key,
    &MetaPackage::tavro_internal_clang_Define_Value,
};
// Catches a property added to the list or to the count but not to both. It compares sizes alone,
// so a wrong order would still compile.
static_assert(std::size(PROPERTIES) == Define::Impl::PROPERTY_COUNT);

// Gives 0 for a property that is not declared here. The switches below then land in their default
// branch, and getOldValue tests for 0 itself.
unsigned long indexOf(lattix::meta::Property const& property) {
    return model::ownIndex(property, PROPERTIES);
}

// Expects an own index, 1 or 2, which correspond to positions 0 and 1 of the list.
// getPropertyByIndex checks the range before it calls this.
lattix::meta::Property const& propertyAt(unsigned long index) {
    return model::ownProperty(index, PROPERTIES);
}

} // namespace

// --- Handle --------------------------------------------------------------------------------

Define::Define(Impl* impl) : lattix::ModelElement(impl) {}

lattix::meta::Class const& Define::metaClass() {
    return MetaPackage::getInstance()->tavro_internal_clang_Define;
}

// The static's address identifies the type; its content is irrelevant.
void const* Define::Uuid() {
    static char const tag = 0;
    return &tag;
}

Define Define::create(lattix::Model const& model, boost::uuids::uuid const& id) {
    return model::createElement<Define>(model, id);
}

Define::Attribute<std::u16string, false>& Define::key() {
    static Attribute<std::u16string, false> constrainable({}, propertyAt(Impl::KEY));
    return constrainable;
}

// The second template argument is true here and false for key, in line with value being the
// property that may be absent.
Define::Attribute<std::u16string, true>& Define::value() {
    static Attribute<std::u16string, true> constrainable({}, propertyAt(Impl::VALUE));
    return constrainable;
}

// --- Impl: construction --------------------------------------------------------------------

Define::Impl::Impl(lattix::Model const& model, boost::uuids::uuid const& id)
    : lattix::ModelElement::Impl(model, id) {}

// A builder left untouched gives an empty key and no value, because the getters supply those when
// the bits are not set.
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

// Passing boost::none removes the value, which differs from setting an empty string.
void Define::Impl::setValue(boost::optional<std::u16string> const& value) {
    model::assignProperty(*this, VALUE, m_Value, value);
}

void Define::Impl::cascadeCreation(BuilderImpl&) {}

// --- Impl: virtual slots -------------------------------------------------------------------

Define::Impl::~Impl() {
    m_refCount.store(REFCOUNT_DELETING);
    // Keeps the deleting mark ordered before the destruction of the two strings and of the base.
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

lattix::meta::Class const& Define::Impl::getMetaClass() const {
    return Define::metaClass();
}

bool Define::Impl::hasPropertyValue(P property, Tag tag) const {
    switch (indexOf(property)) {
    case KEY:
        // An empty key still counts as present. For value it is the optional that decides, so an
        // empty string that was set counts as present and boost::none does not.
        return true;
    case VALUE:
        return m_Value.has_value();
    default:
        return lattix::ModelElement::Impl::hasPropertyValue(property, tag);
    }
}

lattix::Value Define::Impl::getPropertyValue(P property, Tag tag) const {
    switch (indexOf(property)) {
    case KEY:
        return model::boxString(property, m_Key);
    case VALUE:
        // Boxes the optional as a whole, so that an absent value can be expressed in the result
        // too.
        return model::boxOptional(property, m_Value);
    default:
        return lattix::ModelElement::Impl::getPropertyValue(property, tag);
    }
}

void Define::Impl::setPropertyValue(P property, V value, Tag tag) {
    switch (indexOf(property)) {
    case KEY:
        setKey(value.getValue<std::u16string>());
        return;
    case VALUE:
        // The counterpart of boxOptional above: an absent value is read back as boost::none and
        // clears the field.
        setValue(model::readOptional(value));
        return;
    default:
        lattix::ModelElement::Impl::setPropertyValue(property, value, tag);
    }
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

// The two properties are plain strings and link to no other element, so there is nothing to detach
// here.
void Define::Impl::basicDisassociateAll() {}

lattix::ModelElement::Impl::Changes* Define::Impl::createChanges() const {
    return new Changes(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT);
}

lattix::ModelElement::Impl::Storage* Define::Impl::createStorage() const {
    // With two own properties the count is 3, one past the highest index, since the own indices
    // start at 1. createChanges passes 2.
    return new Storage(getUuid(), getModel(), getMetaClass(), PROPERTY_COUNT + 1);
}

void Define::Impl::copyValue(lattix::ModelElement::Impl::Storage* storage,
                             unsigned long index) const {
    // Unchecked downcast: the storage must come from this class's createStorage.
    auto* const saved = static_cast<Storage*>(storage);
    // Saves one property per call. The other saved field stays as it was, which is why readers of
    // Storage have to check the changed bits first.
    switch (index) {
    case KEY:
        saved->m_Key = m_Key;
        return;
    case VALUE:
        saved->m_Value = m_Value;
        return;
    default:
        lattix::ModelElement::Impl::copyValue(storage, index);
    }
}

void Define::Impl::copyStateFromStorage(lattix::ModelElement::Impl::Storage* storage) {
    // Held for the whole restore, as in every class that restores values: emptying and
    // refilling a collection or map reaches the model's change log through this element.
    lattix::Model const keep = getModel();
    auto* const saved = static_cast<Storage*>(storage);
    // Copies back just the fields whose bit is set. If the key alone was changed, m_Key is
    // restored and m_Value stays, since its saved field may never have been filled. The fields are
    // written directly, not through the setters, so assignProperty is not involved in a restore.
    if (saved->changed(KEY))
        m_Key = saved->m_Key;
    if (saved->changed(VALUE))
        m_Value = saved->m_Value;
    lattix::ModelElement::Impl::copyStateFromStorage(storage);
}

lattix::meta::Property Define::Impl::getPropertyByIndex(unsigned long index) const {
    // Index 0 and indices above 2 are not own ones and go to the base.
    if (index >= 1 && index <= PROPERTY_COUNT)
        return propertyAt(index);
    return lattix::ModelElement::Impl::getPropertyByIndex(index);
}

// --- Storage -------------------------------------------------------------------------------

Define::Impl::Storage::Storage(boost::uuids::uuid const& id, lattix::Model const& model,
                               lattix::meta::Class const& metaClass, unsigned long count)
    : lattix::ModelElement::Impl::Storage(id, model, metaClass, count) {}

Define::Impl::Storage::~Storage() = default;

bool Define::Impl::Storage::changed(unsigned long index) const {
    // changedBits() cannot be called on a const object, hence the cast; the bits are just read
    // here. The size check keeps an index beyond the end from reaching test() and reports it as
    // unchanged.
    auto& bits = const_cast<Storage*>(this)->changedBits();
    return index < bits.size() && bits.test(index);
}

bool Define::Impl::Storage::revertUnchanged(lattix::ModelElement::Impl* element) {
    auto const* const current = static_cast<Define::Impl const*>(element);
    // Clears the bit when the saved and the current value agree. If the key goes from A to B and
    // back to A, the saved A equals the current A, so the key no longer counts as changed. The
    // bits are settled before the base gives the answer that is returned.
    if (changed(KEY) && m_Key == current->m_Key)
        changedBits().reset(KEY);
    if (changed(VALUE) && m_Value == current->m_Value)
        changedBits().reset(VALUE);
    return lattix::ModelElement::Impl::Storage::revertUnchanged(element);
}

lattix::Value Define::Impl::Storage::getOldValue(P property, Tag tag) const {
    unsigned long const index = indexOf(property);
    // Index 0 marks a foreign property and must not be looked up as a bit. An own property that is
    // unchanged also falls through to the base, because its saved field holds nothing to rely on.
    if (index != 0 && changed(index)) {
        switch (index) {
        case KEY:
            return model::boxString(property, m_Key);
        case VALUE:
            return model::boxOptional(property, m_Value);
        }
    }
    return lattix::ModelElement::Impl::Storage::getOldValue(property, tag);
}

// --- Builders ------------------------------------------------------------------------------

Define::Impl::BuilderImpl::~BuilderImpl() = default;

// The bits belong to the builder behind m_builder, where markSet is expected to have put them. An
// index beyond their size counts as not set.
bool Define::Impl::BuilderImpl::isSet(unsigned long index) const {
    auto& bits = m_builder.setBits();
    return index < bits.size() && bits.test(index);
}

std::u16string Define::Impl::BuilderImpl::getKey() const {
    return isSet(KEY) ? m_Key : std::u16string();
}

// Absent both when the value was not set and when it was set to boost::none; the getter does not
// tell the two apart.
boost::optional<std::u16string> Define::Impl::BuilderImpl::getValue() const {
    return isSet(VALUE) ? m_Value : boost::none;
}

// Stores the value and returns its index without marking it as set, so the returned index is the
// caller's means of knowing which property was taken. The typed setters of Builder mark the bit
// themselves.
unsigned long Define::Impl::BuilderImpl::doSetOrAdd(lattix::meta::Property const& property,
                                                    lattix::Value const& value) {
    switch (indexOf(property)) {
    case KEY:
        doSetKey(value.getValue<std::u16string>());
        return KEY;
    case VALUE:
        doSetValue(model::readOptional(value));
        return VALUE;
    default:
        return model::NOT_SERVED;
    }
}

// Neither property takes a child element, so the child builder is left with the caller.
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
    // Without this mark getKey would ignore the stored text and return an empty string.
    markSet(Impl::KEY);
    doSetKey(key);
    return *this;
}

// Marks the property even for boost::none. Returning the builder itself allows calls to be
// chained.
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
      key(lattix::query::InstanceAttachment(*this), propertyAt(Impl::KEY)),
      value(lattix::query::InstanceAttachment(*this), propertyAt(Impl::VALUE)) {}

// Passes Define's own meta class to the constructor above, which ties key and value to this
// object. The pair refers to the caller's query, so no copy is made.
Define::Constrainables::Constrainables(
    std::pair<lattix::query::AbstractQuery&, lattix::query::SearchClassMatchMode const> const&
        queryAndMode)
    : Constrainables(queryAndMode.first, Define::metaClass(), queryAndMode.second) {}

} // namespace tavro::internal::clang
