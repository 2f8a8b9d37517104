#pragma once

#include "tavro/internal/clang/Analysis.hpp"
#include "tavro/internal/clang/hostbind/HandleClass.hpp"
#include "tavro/internal/clang/hostbind/StaticOperations.hpp"
#include "tavro/internal/clang/hostbind/templates/lattix/hostif/LattixWrapperInfo.hpp"

namespace tavro::internal::clang::hostif {

/// Host class "tavro.internal.clang.Analysis": abstract, no constructor; the superclass
/// of the links and trace analyses.
class AnalysisWrapper final : public lattix::hostif::LattixWrapperInfo<Analysis>,
                              public HandleClass<Analysis> {
public:
    using LattixWrapperInfo::LattixWrapperInfo;
    void defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const* client) override;
    bool isAbstract() const override { return true; }

    using RunAnalyses = RunAnalysesMethod;
};

} // namespace tavro::internal::clang::hostif
