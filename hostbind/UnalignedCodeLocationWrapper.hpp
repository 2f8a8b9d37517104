/*
 * Ties the UnalignedCodeLocation datatype to its host class, taking construction and comparison
 * from ValueClass and adding the property accessors.
 */
#pragma once

#include "tavro/internal/clang/hostbind/ValueClass.hpp"
#include "tavro/internal/clang/hostbind/templates/objsys/factory/ObjsysFactoryClassInfo.hpp"

namespace tavro::internal::clang::hostif {

/// Host class "tavro.internal.clang.UnalignedCodeLocation".
class UnalignedCodeLocationWrapper final
    : public objsys::factory::NonHandleClassInfo<UnalignedCodeLocation, UnalignedCodeLocation>,
      public ValueClass<UnalignedCodeLocation> {
public:
    using NonHandleClassInfo::NonHandleClassInfo;
    void defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const* client) override;

    // The pointer leads to the value itself, with no handle in between as in the model element
    // wrappers; the setters therefore change the bound value in place.
    static std::uint64_t getLine(UnalignedCodeLocation* v) { return v->getLine(); }
    static void setLine(UnalignedCodeLocation* v, std::uint64_t x) { v->setLine(x); }
    static std::uint64_t getColumn(UnalignedCodeLocation* v) { return v->getColumn(); }
    static void setColumn(UnalignedCodeLocation* v, std::uint64_t x) { v->setColumn(x); }
};

} // namespace tavro::internal::clang::hostif
