#pragma once

#include "objsys/Export.hpp"
#include "objsys/Fwd.hpp"
#include "objsys/Value.hpp"

namespace objsys {

/// The access record of a member.
struct OBSAccessRecord {
    int access = 0;
};

/// A method (constructors included) as the host calls it. The host owns an
/// added method and destroys it with `delete`.
class OBJSYS_API OBSMethodInfo {
public:
    virtual ~OBSMethodInfo();
    virtual char const* getName() const = 0;
    virtual char const* getDescription() const = 0;
    virtual bool isLookupScope() const = 0;
    virtual char const* getDetailedDescription() const = 0;
    virtual int getMemberAccess() const = 0;
    /// Host body: `OBSAccessRecord{getMemberAccess()}`.
    virtual OBSAccessRecord getExtendedAccess() const;
    virtual OBSMethodSignature const* getMethodSignature() const = 0;
    /// The call: `nOut` results wanted (the method may change it), room for at
    /// least max(nOut, 1) cells in `out` unless it is null; `nIn` input cells.
    /// A constructor finds the object under construction in out[0].
    virtual void invoke(OBSClient const* client, int& nOut, OBSValue* out, int nIn,
                        OBSValue const* in) = 0;
    /// Host body: true.
    virtual bool isFirstArgDispatch() const;
    virtual bool isStatic() const = 0;
    virtual bool isAbstract() const = 0;
    virtual bool isSealed() const = 0;
    virtual bool isVisible() const = 0;
    virtual bool isDestructible() const = 0;
    virtual bool isLocked() const = 0;
    virtual bool isExplicit() const = 0;
    virtual bool doesMethodOverrideAllSignatures() const = 0;
};

} // namespace objsys
