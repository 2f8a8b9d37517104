#pragma once

// The script a host user runs against the loaded product: one model, two compile
// commands (one of a missing file), a define, a links analysis with its input and a
// trace analysis, all analyses run in one call, then the outputs read. It touches the
// product only as a script does, through the host.

#include "tests/hostbind/host/Host.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tavro::hosttest {

/// What the script read back.
struct ScriptReading {
    int runAnalysesOutputs = -1;
    std::string linksOutputClass;
    std::u16string links;
    std::uint64_t numLinks = 0;
    std::uint64_t numDiags = 0;
    std::u16string linksDiags;
    std::string traceOutputClass;
    std::u16string traceDiags;
    std::string locationMapsClass;
    std::size_t locationMaps = 0;
    std::int64_t languageValue = -1;
    std::u16string languageLiteral;
    std::u16string secondLanguageLiteral;
    std::u16string traceLinkSupport;
};

/// Runs the script in `folder` (which gets `a.c`) with the package's classes loaded.
/// The model and every element the script made are destroyed before it returns, and no
/// script array is left.
ScriptReading runScript(Host& host, std::string const& folder);

/// The text of a char array.
std::u16string textOf(Arr const& array);

} // namespace tavro::hosttest
