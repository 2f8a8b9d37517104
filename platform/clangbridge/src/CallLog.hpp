#pragma once

// Entries of the test hooks' call log, written by every service of this library.

#include "tavro/tooling/Records.hpp"

#include <string>
#include <vector>

namespace tavro::tooling::detail {

void logAnalyze(std::vector<CompileCommand> const& commands,
                std::vector<VariantAnalysisInput> const& inputs);
void logFormat(std::vector<std::u16string> const& files);

} // namespace tavro::tooling::detail
