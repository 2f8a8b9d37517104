#pragma once

// The service that runs clang: one thread per compile command from a pool, one merge
// in command order, then the tooling records.

#include "tavro/tooling/ClangBridgeService.hpp"

namespace tavro::tooling::compiler {

class ClangService final : public ClangBridgeService {
public:
    DiagnosticResults formatFiles(std::vector<std::u16string> const& files) override;
    std::vector<VariantAnalysisOutput>
    analyze(std::vector<CompileCommand> const& commands,
            std::vector<VariantAnalysisInput> const& inputs) override;
};

/// The number of threads for `tasks` independent tasks: at most one per core and at
/// most `CLANGBRIDGE_JOBS` when that is set to a positive number; at least 1.
unsigned poolSize(std::size_t tasks);

} // namespace tavro::tooling::compiler
