#pragma once

// The service that answers when no test hook is set. It runs no compiler: it only looks
// whether the named source files exist.

#include "tavro/tooling/ClangBridgeService.hpp"

#include <string>
#include <vector>

namespace tavro::tooling::detail {

/// Phase of the diagnostics about files that are not there.
constexpr int kReadPhase = 0;

/// The built-in answers, without logging.
DiagnosticResults builtInFormat(std::vector<std::u16string> const& files);
std::vector<VariantAnalysisOutput> builtInAnalyze(std::vector<CompileCommand> const& commands,
                                                  std::vector<VariantAnalysisInput> const& inputs);

class BuiltInService final : public ClangBridgeService {
public:
    DiagnosticResults formatFiles(std::vector<std::u16string> const& files) override;
    std::vector<VariantAnalysisOutput>
    analyze(std::vector<CompileCommand> const& commands,
            std::vector<VariantAnalysisInput> const& inputs) override;
};

} // namespace tavro::tooling::detail
