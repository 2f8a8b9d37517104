/*
 * Ties Utils to its host class. It has no property accessors, since what it offers the host is a
 * static method that needs no element.
 */
#pragma once

#include "tavro/internal/clang/Utils.hpp"
#include "tavro/internal/clang/hostbind/HandleClass.hpp"
#include "tavro/internal/clang/hostbind/StaticOperations.hpp"
#include "tavro/internal/clang/hostbind/templates/lattix/hostif/LattixWrapperInfo.hpp"

namespace tavro::internal::clang::hostif {

/// Host class "tavro.internal.clang.Utils".
class UtilsWrapper final : public lattix::hostif::LattixWrapperInfo<Utils>,
                           public HandleClass<Utils> {
public:
    using LattixWrapperInfo::LattixWrapperInfo;
    void defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const* client) override;
    // Lets the host create Utils objects although the query works without one.
    bool isAbstract() const override { return false; }

    using Construct = ConstructMethod<Utils>;
    using IsClangToolingAvailable = IsClangToolingAvailableMethod;
};

} // namespace tavro::internal::clang::hostif
