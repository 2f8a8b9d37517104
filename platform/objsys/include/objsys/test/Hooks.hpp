#pragma once

// Test hooks of libobjsys.

#include "hx/HxArray.hpp"
#include "objsys/Export.hpp"
#include "objsys/Fwd.hpp"
#include "objsys/Interned.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace objsys::test {

/// One logged host call: "AddPackage", "AddSubPackage", "AddClass",
/// "AddSuperclass", "AddProperty", "AddMethod", "AddEnumerationValue",
/// "DefineClass", "GetConversion", "RemoveConversion", "AddConversion",
/// "ConstructObject", "CallSuperclassConstructor", "DestroyNativeObject".
struct LogEntry {
    std::string op;
    /// What was added, defined, constructed or destroyed (full names for
    /// packages and classes, member names for members, to-type for conversions).
    std::string name;
    /// Where it went (parent package, class; from-type for conversions).
    std::string owner;
    std::vector<long long> numbers;
};
using Log = std::vector<LogEntry>;

/// Drops every object's native (through its class info), every class, class
/// info, package, conversion, added type name and log entry, and the USM switch.
OBJSYS_API void reset();
OBJSYS_API Log const& log();
OBJSYS_API void clearLog();
/// Host objects alive (enumeration views, foreign and member interfaces not counted).
OBJSYS_API std::size_t liveObjectCount();
/// Element views of enumeration arrays alive (made when an element is first read).
OBJSYS_API std::size_t liveViewCount();
/// The client definers receive.
OBJSYS_API OBSClient const* defaultClient();
/// What `obGetObjsysUsingUSM` answers.
OBJSYS_API void setUsingUSM(bool on);
/// Registers a package with a stand-in description (no classes), parents made
/// as needed; an existing package is returned as it is.
OBJSYS_API OBSPackage* addEmptyPackage(std::string const& fullName);
/// A 1x1 array holding a fresh object of `cls` without native (defines the class).
OBJSYS_API hxArray_tag* newObjectUnderConstruction(OBSInternedBase const& cls);
/// An array of these objects (rows x cols of them, one more reference each)
/// reporting class `cls`.
OBJSYS_API hxArray_tag* makeObjectArray(std::vector<OBSInterface*> const& objects, std::size_t rows,
                                        std::size_t cols, OBSInternedBase const& cls);

} // namespace objsys::test
