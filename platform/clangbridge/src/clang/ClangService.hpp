#pragma once

// The service: clang runs in worker processes, each driven by a thread of a pool and
// analysing one command after another; one merge in command order, then the tooling
// records.

#include "tavro/tooling/ClangBridgeService.hpp"

#include <string>
#include <utility>

namespace tavro::tooling::compiler {

class ClangService final : public ClangBridgeService {
public:
    /// `worker`: the worker program.
    explicit ClangService(std::string worker) : m_worker(std::move(worker)) {}

    DiagnosticResults formatFiles(std::vector<std::u16string> const& files) override;
    std::vector<VariantAnalysisOutput>
    analyze(std::vector<CompileCommand> const& commands,
            std::vector<VariantAnalysisInput> const& inputs) override;

private:
    // The calls; memory running out is turned into `LLVMException` around them.
    DiagnosticResults formatAll(std::vector<std::u16string> const& files);
    std::vector<VariantAnalysisOutput> analyzeAll(std::vector<CompileCommand> const& commands,
                                                  std::vector<VariantAnalysisInput> const& inputs);

    std::string m_worker;
};

} // namespace tavro::tooling::compiler
