/*
 * Adapts the accessors of a native value class to plain static functions, which defineClass lists
 * as host fields. A read or write reaches the native object bound to the host object and passes
 * one number through.
 */
#pragma once

#include "tavro/internal/clang/hostbind/ValueClass.hpp"
#include "tavro/internal/clang/hostbind/templates/objsys/factory/ObjsysFactoryClassInfo.hpp"

namespace tavro::internal::clang::hostif {

/// Host class "tavro.internal.clang.CodeLocation".
class CodeLocationWrapper final
    : public objsys::factory::NonHandleClassInfo<CodeLocation, CodeLocation>,
      public ValueClass<CodeLocation> {
public:
    using NonHandleClassInfo::NonHandleClassInfo;
    void defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const* client) override;

    // The type has to be std::uint64_t, for which CellKind moves the raw 64-bit value without
    // conversion. The adapters dereference v at once, so the null that SelfAccess::from gives for
    // a null self must be ruled out before the call.
    static std::uint64_t getStartOffset(CodeLocation* v) { return v->getStartOffset(); }
    static void setStartOffset(CodeLocation* v, std::uint64_t x) { v->setStartOffset(x); }
    static std::uint64_t getEndOffset(CodeLocation* v) { return v->getEndOffset(); }
    static void setEndOffset(CodeLocation* v, std::uint64_t x) { v->setEndOffset(x); }
    static std::uint64_t getStartLine(CodeLocation* v) { return v->getStartLine(); }
    static void setStartLine(CodeLocation* v, std::uint64_t x) { v->setStartLine(x); }
    static std::uint64_t getStartColumn(CodeLocation* v) { return v->getStartColumn(); }
    static void setStartColumn(CodeLocation* v, std::uint64_t x) { v->setStartColumn(x); }
    static std::uint64_t getEndLine(CodeLocation* v) { return v->getEndLine(); }
    static void setEndLine(CodeLocation* v, std::uint64_t x) { v->setEndLine(x); }
    static std::uint64_t getEndColumn(CodeLocation* v) { return v->getEndColumn(); }
    static void setEndColumn(CodeLocation* v, std::uint64_t x) { v->setEndColumn(x); }
};

} // namespace tavro::internal::clang::hostif
