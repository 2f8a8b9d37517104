/*
 * Describes LinksInput to the host as a concrete handle class, with its constructor method type
 * and a definer that fills in the property table.
 */
#pragma once

#include "tavro/internal/clang/LinksInput.hpp"
#include "tavro/internal/clang/hostbind/HandleClass.hpp"
#include "tavro/internal/clang/hostbind/templates/lattix/hostif/LattixWrapperInfo.hpp"

namespace tavro::internal::clang::hostif {

/// Host class "tavro.internal.clang.LinksInput".
class LinksInputWrapper final : public lattix::hostif::LattixWrapperInfo<LinksInput>,
                                public HandleClass<LinksInput> {
public:
    using LattixWrapperInfo::LattixWrapperInfo;
    // The definer ignores client; everything it registers goes through builder.
    void defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const* client) override;
    bool isAbstract() const override { return false; }

    using Construct = ConstructMethod<LinksInput>;
};

} // namespace tavro::internal::clang::hostif
