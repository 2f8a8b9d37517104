#pragma once

#include "tavro/internal/clang/hostbind/ValueClass.hpp"
#include "tavro/internal/clang/hostbind/templates/objsys/factory/ObjsysFactoryClassInfo.hpp"

namespace tavro::internal::clang::hostif {

/// Host class "tavro.internal.clang.CodeLocationPair". Its two fields cross as copies:
/// a read makes a new value object, a write copies the given one.
class CodeLocationPairWrapper final
    : public objsys::factory::NonHandleClassInfo<CodeLocationPair, CodeLocationPair>,
      public ValueClass<CodeLocationPair> {
public:
    using NonHandleClassInfo::NonHandleClassInfo;
    void defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const* client) override;
};

} // namespace tavro::internal::clang::hostif
