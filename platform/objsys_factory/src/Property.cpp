#include "Detail.hpp"

#include "objsys/factory/impl/Property.hpp"

namespace objsys::factory::impl {

Getter::~Getter() = default;

Setter::~Setter() = default;

PropertyImplBase::PropertyImplBase(std::string name, std::string typeString,
                                   std::uint32_t attributes)
    : m_name(std::move(name)), m_typeString(std::move(typeString)), m_attributes(attributes) {}

PropertyImplBase::~PropertyImplBase() = default;

/// Owns getter and setter before the base is built, so a throwing base
/// constructor still deletes them.
struct PropertyImpl::Owned {
    std::unique_ptr<Getter> getter;
    std::unique_ptr<Setter> setter;
};

PropertyImpl::PropertyImpl(std::string const& name, std::string const& typeString,
                           std::uint32_t attributes, Getter* getter, Setter* setter)
    : PropertyImpl(Owned{std::unique_ptr<Getter>(getter), std::unique_ptr<Setter>(setter)}, name,
                   typeString, attributes) {}

PropertyImpl::PropertyImpl(Owned owned, std::string const& name, std::string const& typeString,
                           std::uint32_t attributes)
    : PropertyImplBase(name, typeString, attributes), m_getter(std::move(owned.getter)),
      m_setter(std::move(owned.setter)) {
    if (!m_getter) {
        fail("objsys:NullArgument", "property \"" + name + "\" has no getter");
    }
}

PropertyImpl::~PropertyImpl() = default;

std::string PropertyImpl::getValueTypeString() const {
    return m_getter->getTypeString();
}

OBSValue PropertyImpl::getValue(OBSInterface* self) {
    return m_getter->get(self);
}

void PropertyImpl::releaseValue(OBSInterface* self, OBSValue value) {
    m_getter->releaseValue(self, value);
}

void PropertyImpl::setValue(OBSInterface* self, OBSValue value) {
    if (!m_setter) {
        fail("objsys:ReadOnlyProperty", std::string("property \"") + getName() + "\" is read-only");
    }
    m_setter->set(self, value);
}

} // namespace objsys::factory::impl
