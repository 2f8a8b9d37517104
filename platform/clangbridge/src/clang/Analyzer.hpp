#pragma once

// Parses one compile command with clang and collects what the analyses need. The only
// interface to the unit that includes clang's headers.

#include "Unit.hpp"

#include <memory>
#include <string>

namespace tavro::tooling::compiler {

struct AnalyzeOptions {
    /// Occurrences and trace markers.
    bool links = true;
    /// The aligned-range map of the main file.
    bool trace = false;
};

class Analyzer {
public:
    /// Throws `LLVMException` when clang cannot work at all (its builtin headers are
    /// missing).
    Analyzer();
    ~Analyzer();
    Analyzer(Analyzer const&) = delete;
    Analyzer& operator=(Analyzer const&) = delete;

    /// Safe to call from several threads at once: each call has its own compiler.
    /// A missing source gives `missing`; clang's failures are diagnostics. Throws only
    /// what the service cannot recover from (memory exhausted).
    UnitResult analyze(Command const& command, AnalyzeOptions const& options,
                       PathTable& paths) const;

    /// clang's resource directory (builtin headers) beside the loaded clang library.
    static std::string resourceDir();

private:
    struct Shared;
    std::unique_ptr<Shared> m_shared;
};

} // namespace tavro::tooling::compiler
