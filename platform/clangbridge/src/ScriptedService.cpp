/*
 * Logs each call, then answers by precedence: a set error is thrown, else a set function runs,
 * else the built-in answer is given. Fixed results are stored as functions returning a copy, so
 * the latest setter wins.
 */
#include "tavro/tooling/test/ScriptedService.hpp"

#include "BuiltInService.hpp"
#include "CallLog.hpp"

namespace tavro::tooling::test {

void ScriptedService::setOutputs(std::vector<VariantAnalysisOutput> outputs) {
    m_analyze = [outputs = std::move(outputs)](auto const&, auto const&) { return outputs; };
}

void ScriptedService::setAnalyze(AnalyzeFunction fn) {
    // An empty function removes the script, and analyze falls back to the built-in answer.
    m_analyze = std::move(fn);
}

void ScriptedService::failAnalyze(std::exception_ptr error) {
    // Kept apart from m_analyze, so a null error later brings back the function set before.
    m_analyzeError = std::move(error);
}

void ScriptedService::setFormatResult(DiagnosticResults result) {
    m_format = [result = std::move(result)](auto const&) { return result; };
}

void ScriptedService::setFormat(FormatFunction fn) {
    m_format = std::move(fn);
}

void ScriptedService::failFormat(std::exception_ptr error) {
    m_formatError = std::move(error);
}

DiagnosticResults ScriptedService::formatFiles(std::vector<std::u16string> const& files) {
    // Logged before the error check, so a call that throws is recorded too.
    detail::logFormat(files);
    if (m_formatError)
        std::rethrow_exception(m_formatError);
    return m_format ? m_format(files) : detail::builtInFormat(files);
}

std::vector<VariantAnalysisOutput>
ScriptedService::analyze(std::vector<CompileCommand> const& commands,
                         std::vector<VariantAnalysisInput> const& inputs) {
    detail::logAnalyze(commands, inputs);
    if (m_analyzeError)
        std::rethrow_exception(m_analyzeError);
    return m_analyze ? m_analyze(commands, inputs) : detail::builtInAnalyze(commands, inputs);
}

} // namespace tavro::tooling::test
