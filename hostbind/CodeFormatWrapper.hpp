/*
 * Declares the description of a host class backed by an element handle. The wrapper info base
 * carries the description, and the HandleClass base supplies the helpers that defineClass uses to
 * list members.
 */
#pragma once

#include "tavro/internal/clang/CodeFormat.hpp"
#include "tavro/internal/clang/hostbind/HandleClass.hpp"
#include "tavro/internal/clang/hostbind/StaticOperations.hpp"
#include "tavro/internal/clang/hostbind/templates/lattix/hostif/LattixWrapperInfo.hpp"

namespace tavro::internal::clang::hostif {

/// Host class "tavro.internal.clang.CodeFormat".
class CodeFormatWrapper final : public lattix::hostif::LattixWrapperInfo<CodeFormat>,
                                public HandleClass<CodeFormat> {
public:
    using LattixWrapperInfo::LattixWrapperInfo;
    void defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const* client) override;
    // Must agree with the true that defineClass passes to define.
    bool isAbstract() const override { return false; }

    using Construct = ConstructMethod<CodeFormat>;
    using RunFormat = RunFormatMethod;
};

} // namespace tavro::internal::clang::hostif
