/*
 * Describes UnalignedCodeLocation to the host as a value rather than a handle: ValueClass supplies
 * construction, comparison and the fixed definition steps, and the definer here adds the
 * properties.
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
    // The client goes unused; ValueClass's define needs only the builder and the property rows.
    void defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const* client) override;
};

} // namespace tavro::internal::clang::hostif
