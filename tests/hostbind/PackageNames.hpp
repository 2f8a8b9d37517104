#pragma once

// What the package registers, in order: the value types whose marshalers are registered
// at load, the classes the package's hook registers; and the registrar's calls of one kind.

#include <lattix/hostif/test/Hooks.hpp>

#include <string>
#include <vector>

namespace tavro::hosttest {

inline std::vector<std::string> const MarshaledTypes = {
    "tavro.internal.clang.LanguageStandard", "tavro.internal.clang.TraceLinkSupport",
    "tavro.internal.clang.CodeLocation", "tavro.internal.clang.CodeLocationPair",
    "tavro.internal.clang.UnalignedCodeLocation"};

inline std::vector<std::string> const PackageClasses = {
    "tavro.internal.clang.Analysis",
    "tavro.internal.clang.CodeFormat",
    "tavro.internal.clang.CompileCommand",
    "tavro.internal.clang.Define",
    "tavro.internal.clang.LinksAnalysis",
    "tavro.internal.clang.LinksInput",
    "tavro.internal.clang.LinksOutput",
    "tavro.internal.clang.LocationMap",
    "tavro.internal.clang.TraceAnalysis",
    "tavro.internal.clang.TraceOutput",
    "tavro.internal.clang.Utils",
    "tavro.internal.clang.LanguageStandard",
    "tavro.internal.clang.TraceLinkSupport",
    "tavro.internal.clang.CodeLocation",
    "tavro.internal.clang.CodeLocationPair",
    "tavro.internal.clang.UnalignedCodeLocation"};

/// The qualified names of the registrar's calls of `op` ("register", "unregister", ...).
inline std::vector<std::string> registrarCalls(std::string const& op) {
    std::vector<std::string> names;
    for (auto const& entry : lattix::hostif::test::registrarLog())
        if (entry.op == op)
            names.push_back(entry.qualifiedName);
    return names;
}

} // namespace tavro::hosttest
