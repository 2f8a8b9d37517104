#pragma once

#include "objsys/Signature.hpp"
#include "objsys/factory/Export.hpp"

namespace objsys::factory::impl {

/// Data-free base of a stored call.
class OBJSYS_FACTORY_API Invoker {
public:
    /// Builds a signature: `names` (split on blanks: none, or one per input),
    /// the result type, then the input types. Null input types are skipped; a
    /// null, "" or "void" result adds no output. Every type must be a built-in
    /// ("any", "char", "int32 scalar", "uint64 scalar", "logical scalar"), an
    /// "ObjsysFactoryString" type once `detail::initStringDataTypes` ran, or a
    /// dotted class name; else "objsys:factory:BadSignature" and `out` is
    /// left as it was.
    static void createSignature(char const* names, char const* result, OBSMethodSignaturePtr& out);
    static void createSignature(char const* names, char const* result, char const* type1,
                                OBSMethodSignaturePtr& out);
    static void createSignature(char const* names, char const* result, char const* type1,
                                char const* type2, OBSMethodSignaturePtr& out);
    static void createSignature(char const* names, char const* result, char const* type1,
                                char const* type2, char const* type3, OBSMethodSignaturePtr& out);
};

/// Refuses a null self with "objsys:factory:NullSelf".
OBJSYS_FACTORY_API void validateSelfPointer(void const* self);
OBJSYS_FACTORY_API void validateSelfPointer(void const* self, Invoker const& invoker);

} // namespace objsys::factory::impl
