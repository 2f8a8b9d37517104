/*
 * Describes LinksAnalysis to the host as a concrete handle class. The definer names the properties
 * and methods, while the two small functors are the storing step when the host creates a new input
 * or output: each hands the element to the analysis through its setter.
 */
#pragma once

#include "tavro/internal/clang/Analysis.hpp"
#include "tavro/internal/clang/LinksAnalysis.hpp"
#include "tavro/internal/clang/LinksInput.hpp"
#include "tavro/internal/clang/LinksOutput.hpp"
#include "tavro/internal/clang/hostbind/HandleClass.hpp"
#include "tavro/internal/clang/hostbind/templates/lattix/hostif/LattixWrapperInfo.hpp"

namespace tavro::internal::clang::hostif {

/// Host class "tavro.internal.clang.LinksAnalysis".
class LinksAnalysisWrapper final : public lattix::hostif::LattixWrapperInfo<LinksAnalysis>,
                                   public HandleClass<LinksAnalysis> {
public:
    using LattixWrapperInfo::LattixWrapperInfo;
    void defineClass(objsys::OBSClassBuilder* builder, objsys::OBSClient const* client) override;
    bool isAbstract() const override { return false; }

    using Construct = ConstructMethod<LinksAnalysis>;
    // Stateless, because CreateIntoMethod receives it as a type; the analysis and the input both
    // arrive as arguments.
    struct StoreInput {
        void operator()(LinksAnalysis::Impl& self, LinksInput const& input) const {
            self.setInput(input);
        }
    };
    // A create-into call and a write to the Output property end in the same setter, so a change to
    // setOutput affects both.
    struct StoreOutput {
        void operator()(LinksAnalysis::Impl& self, LinksOutput const& output) const {
            self.setOutput(output);
        }
    };
    using CreateIntoInput = CreateIntoMethod<LinksAnalysis, LinksInput, StoreInput>;
    using CreateIntoOutput = CreateIntoMethod<LinksAnalysis, LinksOutput, StoreOutput>;
};

} // namespace tavro::internal::clang::hostif
