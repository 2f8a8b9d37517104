/*
 * Describes LinksOutput to the host as a concrete handle class: the definer lists the properties,
 * and Construct names the method type that builds an instance.
 */
#pragma once

#include "tavro/internal/clang/LinksOutput.hpp"
#include "tavro/internal/clang/hostbind/HandleClass.hpp"
#include "tavro/internal/clang/hostbind/templates/lattix/hostif/LattixWrapperInfo.hpp"

namespace tavro::internal::clang::hostif {

/// Host class "tavro.internal.clang.LinksOutput".
class LinksOutputWrapper final : public lattix::hostif::LattixWrapperInfo<LinksOutput>,
                                 public HandleClass<LinksOutput> {
public:
    using LattixWrapperInfo::LattixWrapperInfo;
    // The definer works on builder alone; client is there to match the base signature.
    void defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const* client) override;
    bool isAbstract() const override { return false; }

    using Construct = ConstructMethod<LinksOutput>;
};

} // namespace tavro::internal::clang::hostif
