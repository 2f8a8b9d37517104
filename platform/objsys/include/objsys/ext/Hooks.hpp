#pragma once

// For the other host stand-ins (objsys_factory, lattix_hostif) only.

#include "hx/HxArray.hpp"
#include "objsys/Export.hpp"
#include "objsys/Fwd.hpp"
#include "objsys/Interned.hpp"

#include <cstddef>
#include <vector>

namespace objsys::ext {

/// Called for each object that goes, after its native was destroyed.
using ObjectGoneHook = void (*)(OBSInterface* object) noexcept;
OBJSYS_API void setObjectGoneHook(ObjectGoneHook hook);
/// Called by `objsys::test::reset()` before the registries are emptied.
using ResetHook = void (*)();
OBJSYS_API void addResetHook(ResetHook hook);

/// Makes a type name known to signatures until the next reset.
OBJSYS_API void addTypeName(OBSInternedBase const& name);
/// Built-in types, added names, or a dotted class name.
OBJSYS_API bool isKnownTypeName(OBSInternedBase const& name);

/// A new object of a known class (defines it first; "objsys:UnknownClass"
/// else) in a new 1x1 array of that class. `object` receives it, borrowed.
OBJSYS_API hxArray_tag* createObject(OBSInternedBase const& cls, OBSInterface*& object);
/// A new 1x1 array holding one more reference on `object`.
OBJSYS_API hxArray_tag* arrayOf(OBSInterface* object);
/// A rows x cols array of these objects (one more reference each) reporting
/// class `cls`.
OBJSYS_API hxArray_tag* objectArray(std::vector<OBSInterface*> const& objects, std::size_t rows,
                                    std::size_t cols, OBSInternedBase const& cls);

} // namespace objsys::ext
