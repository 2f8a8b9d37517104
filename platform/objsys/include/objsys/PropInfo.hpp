#pragma once

#include "objsys/Export.hpp"
#include "objsys/Fwd.hpp"
#include "objsys/Value.hpp"

#include <cstdint>
#include <string>

namespace objsys {

/// A property as the host reads and writes it. The host owns an added property
/// and destroys it with `delete`.
class OBJSYS_API OBSPropInfo {
public:
    virtual ~OBSPropInfo();
    virtual char const* getName() const = 0;
    /// The declared type string of the property itself.
    virtual char const* getTypeString() const = 0;
    /// The type string of the values `getValue` and `setValue` carry (it decides
    /// how a cell travels).
    virtual std::string getValueTypeString() const = 0;
    virtual std::uint32_t getAttributes() const = 0;
    virtual bool isReadOnly() const = 0;
    /// Reads the property of `self`; give the result back with `releaseValue`.
    virtual OBSValue getValue(OBSInterface* self) = 0;
    virtual void releaseValue(OBSInterface* self, OBSValue value) = 0;
    /// Writes the property; a read-only property throws "objsys:ReadOnlyProperty".
    virtual void setValue(OBSInterface* self, OBSValue value) = 0;
};

} // namespace objsys
