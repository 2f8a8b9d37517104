#pragma once

// A service whose answers a test chooses. Unscripted, it gives the built-in answers
// (see the README). Every call is logged (see ServiceHooks.hpp) before it is answered.

#include "tavro/tooling/ClangBridgeService.hpp"
#include "tavro/tooling/Export.hpp"

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace tavro::tooling::test {

class CLANGBRIDGE_API ScriptedService : public ClangBridgeService {
public:
    using AnalyzeFunction = std::function<std::vector<VariantAnalysisOutput>(
        std::vector<CompileCommand> const&, std::vector<VariantAnalysisInput> const&)>;
    using FormatFunction = std::function<DiagnosticResults(std::vector<std::u16string> const&)>;

    /// `analyze` returns exactly these, whatever the inputs (also fewer or more).
    void setOutputs(std::vector<VariantAnalysisOutput> outputs);
    /// `analyze` returns what `fn` returns and lets its exceptions through.
    void setAnalyze(AnalyzeFunction fn);
    /// `analyze` throws `error`; takes precedence over outputs and functions. A null
    /// `error` ends the failing.
    void failAnalyze(std::exception_ptr error);

    /// `formatFiles` returns `result`.
    void setFormatResult(DiagnosticResults result);
    /// `formatFiles` returns what `fn` returns and lets its exceptions through.
    void setFormat(FormatFunction fn);
    /// `formatFiles` throws `error`; takes precedence over results and functions. A null
    /// `error` ends the failing.
    void failFormat(std::exception_ptr error);

    DiagnosticResults formatFiles(std::vector<std::u16string> const& files) override;
    std::vector<VariantAnalysisOutput>
    analyze(std::vector<CompileCommand> const& commands,
            std::vector<VariantAnalysisInput> const& inputs) override;

private:
    AnalyzeFunction m_analyze;
    std::exception_ptr m_analyzeError;
    FormatFunction m_format;
    std::exception_ptr m_formatError;
};

} // namespace tavro::tooling::test
