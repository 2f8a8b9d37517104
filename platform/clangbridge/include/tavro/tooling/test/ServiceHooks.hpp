#pragma once

// Test hooks: what `ClangBridgeProvider::getService()` answers, and a log of the calls
// the provider and its services received. Recording starts with the first call of any
// hook here: a process that never calls one logs no service call. Not thread-safe
// against concurrent changes of the answer; the log itself is guarded.

#include "tavro/tooling/Export.hpp"
#include "tavro/tooling/Records.hpp"

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace tavro::tooling::test {

class ScriptedService;

/// What one `analyze` call was given.
struct AnalyzeCall {
    std::vector<CompileCommand> commands;
    std::vector<VariantAnalysisInput> inputs;
};

/// Every call since the last `resetService()` (and since recording started), whichever
/// service answered.
struct CallLog {
    /// Calls of `getService()`, those that threw included.
    std::size_t getServiceCalls = 0;
    std::vector<AnalyzeCall> analyzeCalls;
    /// The file names of each `formatFiles` call.
    std::vector<std::vector<std::u16string>> formatCalls;
};

/// A copy of the log.
CLANGBRIDGE_API CallLog recordedCalls();

/// `getService()` returns an empty result.
CLANGBRIDGE_API void useNoService();
/// `getService()` returns a new scripted service, the same one on every call until the
/// next change; the test scripts it through the returned pointer.
CLANGBRIDGE_API std::shared_ptr<ScriptedService> useScriptedService();
/// `getService()` rethrows `error` on every call.
CLANGBRIDGE_API void failGetService(std::exception_ptr error);
/// Back to the default answer (the clang service, or none without clang); clears the log.
CLANGBRIDGE_API void resetService();

} // namespace tavro::tooling::test
