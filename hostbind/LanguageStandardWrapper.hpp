/*
 * Declares the host side of the LanguageStandard enumeration; LattixEnumInfo supplies the
 * constructors and the base behaviour, and only the definition step is overridden, to bring in the
 * literals.
 */
#pragma once

#include "tavro/internal/clang/LanguageStandard.hpp"
#include "tavro/internal/clang/hostbind/templates/lattix/hostif/LattixEnumInfo.hpp"

namespace tavro::internal::clang::hostif {

/// Host class "tavro.internal.clang.LanguageStandard".
class LanguageStandardWrapper final : public lattix::hostif::LattixEnumInfo<LanguageStandard> {
public:
    using LattixEnumInfo::LattixEnumInfo;

    void defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const* client) override;
};

} // namespace tavro::internal::clang::hostif
