#pragma once

#include "objsys/Enumeration.hpp"
#include "objsys/Interface.hpp"
#include "objsys/PropInfo.hpp"
#include "objsys/Value.hpp"
#include "objsys/factory/Export.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace objsys::factory::impl {

/// Reads a property; written by the property's owner.
class OBJSYS_FACTORY_API Getter {
public:
    virtual OBSValue get(OBSInterface* self) = 0;
    /// The type of the value `get` answers (it decides how the cell travels).
    virtual std::string getTypeString() const = 0;
    virtual ~Getter();
    /// Gives back a value `get` answered.
    virtual void releaseValue(OBSInterface* self, OBSValue value) = 0;
    virtual Enumeration<OBSInterface*> getValueInterfaces(OBSInterface* self) = 0;
    virtual bool hasValueInterfaces() const = 0;
};

/// Writes a property; written by the property's owner.
class OBJSYS_FACTORY_API Setter {
public:
    virtual void set(OBSInterface* self, OBSValue value) = 0;
    virtual std::string getTypeString() const = 0;
    virtual ~Setter();
};

/// Name, declared type string and attribute bits of a property.
class OBJSYS_FACTORY_API PropertyImplBase : public OBSPropInfo {
public:
    PropertyImplBase(std::string name, std::string typeString, std::uint32_t attributes);
    ~PropertyImplBase() override;
    char const* getName() const override { return m_name.c_str(); }
    char const* getTypeString() const override { return m_typeString.c_str(); }
    std::uint32_t getAttributes() const override { return m_attributes; }

private:
    std::string m_name;
    std::string m_typeString;
    std::uint32_t m_attributes;
};

/// A property with its getter and setter. Owns both from the call of the
/// constructor on (a throwing constructor deletes them); a null setter makes
/// it read-only.
class OBJSYS_FACTORY_API PropertyImpl : public PropertyImplBase {
public:
    PropertyImpl(std::string const& name, std::string const& typeString, std::uint32_t attributes,
                 Getter* getter, Setter* setter);
    ~PropertyImpl() override;

    bool isReadOnly() const override { return !m_setter; }
    /// The getter's type string.
    std::string getValueTypeString() const override;
    OBSValue getValue(OBSInterface* self) override;
    void releaseValue(OBSInterface* self, OBSValue value) override;
    /// Read-only: "objsys:ReadOnlyProperty".
    void setValue(OBSInterface* self, OBSValue value) override;

    Getter* getGetter() const noexcept { return m_getter.get(); }
    Setter* getSetter() const noexcept { return m_setter.get(); }

private:
    struct Owned;
    PropertyImpl(Owned owned, std::string const& name, std::string const& typeString,
                 std::uint32_t attributes);

    std::unique_ptr<Getter> m_getter;
    std::unique_ptr<Setter> m_setter;
};

} // namespace objsys::factory::impl
