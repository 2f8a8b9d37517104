/*
 * Answers format and analyze requests by testing whether the named files exist, adding one "file
 * not found" diagnostic for each missing name. Both entry points share the same file test:
 * analysis resolves a relative name against its command's working directory, formatting against
 * the process's current directory. Nothing is kept between calls.
 */
#include "BuiltInService.hpp"

#include <filesystem>
#include <system_error>

namespace tavro::tooling::detail {

namespace {

/// A name that cannot be converted to a file-system path names no file.
bool isSourceFile(std::u16string const& name, std::u16string const& workingDir) {
    try {
        std::filesystem::path path(name);
        if (path.is_relative() && !workingDir.empty())
            path = std::filesystem::path(workingDir) / path;
        // The error_code overload answers false for an absent or unreadable path instead of
        // throwing, so the code itself is not looked at.
        std::error_code ignored;
        return std::filesystem::is_regular_file(path, ignored);
    } catch (std::exception const&) {
        return false;
    }
}

void reportMissing(std::u16string const& name, DiagnosticResults& diagnostics) {
    diagnostics.add(Diagnostic(kReadPhase, u"file not found: " + name));
}

// Two commands naming the same missing file give two diagnostics, in command order.
DiagnosticResults missingSources(std::vector<CompileCommand> const& commands) {
    DiagnosticResults diagnostics;
    for (auto const& command : commands) {
        if (!isSourceFile(command.getSrcFile(), command.getWorkingDir()))
            reportMissing(command.getSrcFile(), diagnostics);
    }
    return diagnostics;
}

} // namespace

DiagnosticResults builtInFormat(std::vector<std::u16string> const& files) {
    DiagnosticResults diagnostics;
    for (auto const& file : files) {
        if (!isSourceFile(file, u""))
            reportMissing(file, diagnostics);
    }
    return diagnostics;
}

std::vector<VariantAnalysisOutput> builtInAnalyze(std::vector<CompileCommand> const& commands,
                                                  std::vector<VariantAnalysisInput> const& inputs) {
    std::vector<VariantAnalysisOutput> outputs;
    outputs.reserve(inputs.size());
    // One output per input, in input order; each carries the full list of missing files.
    for (auto const& input : inputs) {
        if (std::holds_alternative<LinksAnalysis::Input>(input)) {
            LinksAnalysis::Output links;
            links.diagnostics = missingSources(commands);
            outputs.emplace_back(std::move(links));
        } else if (std::holds_alternative<TraceAnalysis::Input>(input)) {
            TraceAnalysis::Output trace;
            // operator[] creates an empty location map, so each command's file has a key even if
            // it is missing.
            for (auto const& command : commands)
                trace.locations[command.getSrcFile()];
            trace.diagnostics = missingSources(commands);
            outputs.emplace_back(std::move(trace));
        } else {
            throw std::bad_variant_access(); // valueless input
        }
    }
    return outputs;
}

} // namespace tavro::tooling::detail
