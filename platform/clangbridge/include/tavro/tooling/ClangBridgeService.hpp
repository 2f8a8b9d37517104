#pragma once

// The clang service: formats files and runs analyses over compile commands.

#include "tavro/tooling/Export.hpp"
#include "tavro/tooling/Records.hpp"

#include <string>
#include <vector>

namespace tavro::tooling {

class CLANGBRIDGE_API ClangBridgeService {
public:
    ClangBridgeService() = default;
    ClangBridgeService(ClangBridgeService const&) = delete;
    ClangBridgeService& operator=(ClangBridgeService const&) = delete;

    // Callers rely on the slot order: formatFiles, then analyze.

    /// Reformats the named files. May throw `LLVMException`.
    virtual DiagnosticResults formatFiles(std::vector<std::u16string> const& files) = 0;
    /// Runs every input over the commands: one output per input, in input order, each
    /// holding the alternative of its input. May throw `LLVMException`.
    virtual std::vector<VariantAnalysisOutput>
    analyze(std::vector<CompileCommand> const& commands,
            std::vector<VariantAnalysisInput> const& inputs) = 0;

    virtual ~ClangBridgeService();
};

} // namespace tavro::tooling
