/*
 * Describes TraceAnalysis to the host as a concrete handle class. A create-into call from the host
 * ends in StoreOutput, which hands the TraceOutput to the analysis through the same setter the
 * Output property uses.
 */
#pragma once

#include "tavro/internal/clang/Analysis.hpp"
#include "tavro/internal/clang/TraceAnalysis.hpp"
#include "tavro/internal/clang/TraceOutput.hpp"
#include "tavro/internal/clang/hostbind/HandleClass.hpp"
#include "tavro/internal/clang/hostbind/templates/lattix/hostif/LattixWrapperInfo.hpp"

namespace tavro::internal::clang::hostif {

/// Host class "tavro.internal.clang.TraceAnalysis".
class TraceAnalysisWrapper final : public lattix::hostif::LattixWrapperInfo<TraceAnalysis>,
                                   public HandleClass<TraceAnalysis> {
public:
    using LattixWrapperInfo::LattixWrapperInfo;
    void defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const* client) override;
    bool isAbstract() const override { return false; }

    using Construct = ConstructMethod<TraceAnalysis>;
    // Holds no state, since CreateIntoMethod takes the type itself; a call sets the single Output
    // rather than adding to a collection.
    struct StoreOutput {
        void operator()(TraceAnalysis::Impl& self, TraceOutput const& output) const {
            self.setOutput(output);
        }
    };
    using CreateIntoOutput = CreateIntoMethod<TraceAnalysis, TraceOutput, StoreOutput>;
};

} // namespace tavro::internal::clang::hostif
