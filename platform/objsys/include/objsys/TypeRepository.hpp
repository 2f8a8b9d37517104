#pragma once

#include "hx/HxArray.hpp"
#include "objsys/Export.hpp"
#include "objsys/Interned.hpp"

namespace objsys {

/// Converts a host value to another type.
class OBJSYS_API OBSTypeConversion {
public:
    virtual ~OBSTypeConversion();
    /// A new array, owned by the caller.
    virtual hxArray_tag* convert(hxArray_tag const* value) const = 0;
};

/// The host's conversions, keyed by (from-type, to-type).
class OBJSYS_API OBSTypeRepository {
public:
    /// The installed conversion, borrowed, or null.
    static OBSTypeConversion* getConversion(OBSInternedBase const& from, OBSInternedBase const& to);
    /// Detaches the conversion (does not delete it) and returns it, or null.
    static OBSTypeConversion* removeConversion(OBSInternedBase const& from,
                                               OBSInternedBase const& to);
    /// Installs `conversion`; the repository owns it once this returns. A pair
    /// installed already: "objsys:ConversionExists".
    static void addConversion(OBSInternedBase const& from, OBSInternedBase const& to,
                              OBSTypeConversion* conversion);
};

} // namespace objsys
