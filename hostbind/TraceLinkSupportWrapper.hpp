/*
 * Declares the host description of the TraceLinkSupport enumeration, leaving construction and the
 * int32 base to LattixEnumInfo.
 */
#pragma once

#include "tavro/internal/clang/TraceLinkSupport.hpp"
#include "tavro/internal/clang/hostbind/templates/lattix/hostif/LattixEnumInfo.hpp"

namespace tavro::internal::clang::hostif {

/// Host class "tavro.internal.clang.TraceLinkSupport".
class TraceLinkSupportWrapper final : public lattix::hostif::LattixEnumInfo<TraceLinkSupport> {
public:
    using LattixEnumInfo::LattixEnumInfo;

    // Replaces the base definer, which by itself declares no literals.
    void defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const* client) override;
};

} // namespace tavro::internal::clang::hostif
