#pragma once

#include "hx/HxArray.hpp"
#include "objsys/Export.hpp"

namespace objsys {

/// One enumeration literal of a class. The host owns an added literal and
/// destroys it with `delete`.
class OBJSYS_API OBSEnumInfo {
public:
    virtual ~OBSEnumInfo();
    virtual char const* getName() const = 0;
    virtual char const* getDescription() const = 0;
    virtual char const* getDetailedDescription() const = 0;
    /// The literal's value object, borrowed: it lives as long as the literal.
    virtual hxArray_tag* getValueObject() = 0;
    virtual bool isDestructible() const = 0;
    virtual bool isHidden() const = 0;
};

} // namespace objsys
