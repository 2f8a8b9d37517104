#pragma once

#include "hx/HxArray.hpp"
#include "objsys/Interned.hpp"
#include "objsys/Value.hpp"
#include "objsys/factory/Export.hpp"

#include <cstddef>

namespace objsys::factory::basic {

/// One host object per native object. A binding holds no reference on its
/// object: the object dies with its last array, and the binding with it.
class OBJSYS_FACTORY_API BindingRegistry {
public:
    /// The host object of `native` in a new 1x1 array: the bound object (not
    /// new), or a new object of `cls` with `native` set and bound (new). A null
    /// native gives an empty array of `cls` (not new).
    static hxArray_tag* announce(void* native, OBSInternedBase const& cls, bool& isNew);
    static hxArray_tag* announce(void const* native, OBSInternedBase const& cls, bool& isNew);
    /// Sets `native` on element 0 of the object under construction; `store`
    /// also records the binding. A null native does nothing; an object holding
    /// another native, or a native bound to another object:
    /// "objsys:factory:AlreadyBound".
    static void announceForConstructor(void* native, OBSInternedBase const& cls,
                                       OBSValue objectUnderConstruction, bool store);
    /// A new object of `cls` whose native is its class info's
    /// `createNativeObject()` filled by `copier(native, value)`; `value` is
    /// borrowed; nothing is bound.
    static hxArray_tag* announceWithoutStoring(void* value, OBSInternedBase const& cls,
                                               void (*copier)(void*, void*));
    /// Drops the binding of `native`; false when there was none.
    static bool remove(void const* native);

    static bool isBound(void const* native);
    static std::size_t bindingCount();
};

} // namespace objsys::factory::basic
