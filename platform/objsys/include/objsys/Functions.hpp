#pragma once

// The host's free functions on arrays of class-system objects (class id 64).

#include "hx/HxArray.hpp"
#include "objsys/Export.hpp"
#include "objsys/Fwd.hpp"
#include "objsys/Interface.hpp"
#include "objsys/Interned.hpp"

#include <cstddef>

/// Whether the host registers packages directly (false unless a test switches it).
OBJSYS_API bool obGetObjsysUsingUSM();

/// The interface of element `index` (linear order) of `array`, one more
/// reference. An array that holds no objects gives a "foreign" interface whose
/// `getNativeObject` is always null. Past the end: "objsys:IndexOutOfRange".
OBJSYS_API objsys::OBSInterfacePtr obGetArrayElement(hxArray_tag const* array, std::size_t index);
/// The same, borrowed: the array keeps it alive.
OBJSYS_API objsys::OBSInterface* obsiGetArrayElement(hxArray_tag const* array, std::size_t index);

/// A 0x0 object array of a known class (else "objsys:UnknownClass").
OBJSYS_API hxArray_tag* obCreateOBJSYSEmpty(objsys::OBSInternedBase const& cls);
/// An enumeration array of class `enumClass` over a copy of the int32 array
/// `int32s` (same dimensions). The class must be an enumeration and the input
/// int32, else "objsys:BadUnderlying"; unknown class: "objsys:UnknownClass".
OBJSYS_API hxArray_tag*
obCreateBuiltinBasedArrayFromUnderlyingArray(objsys::OBSInternedBase const& enumClass,
                                             hxArray_tag const* int32s);
/// True for arrays of class-system objects (class id 64), enumeration arrays included.
OBJSYS_API bool obIsOBJSYS(hxArray_tag const* array);
/// The int32 array under an enumeration array, borrowed; null for any other array.
OBJSYS_API hxArray_tag* obGetUnderlyingArray(hxArray_tag const* array);
/// Enumeration arrays: their number of values; any other array: its element
/// count (characters for text).
OBJSYS_API std::size_t obGetNumberOfElementsInUnderlyingArray(hxArray_tag const* array);

/// Constructs an object of class `cls`: makes the object under construction
/// (enumerations: a 1x1 enumeration array over 0; else a 1x1 object array with a
/// fresh object), calls the class's constructor with it in out[0] and `args` as
/// inputs, and returns it (the caller owns it). A throwing constructor drops the
/// object and the error passes. No class: "objsys:UnknownClass"; no
/// constructor: "objsys:NoConstructor".
OBJSYS_API hxArray_tag* obConstructObjectWithClient(objsys::OBSInternedBase const& cls, int n,
                                                    hxArray_tag* const* args,
                                                    objsys::OBSClient const* client);
