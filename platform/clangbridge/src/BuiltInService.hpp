#pragma once

// The answers of an unscripted scripted service. They run no compiler: they only look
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

} // namespace tavro::tooling::detail
