#pragma once

// From a compile command to the clang driver's command line.

#include "Unit.hpp"

#include <string>
#include <vector>

namespace tavro::tooling::compiler {

/// The virtual header pre-included for the CUDA ordinals, and its text.
char const* cudaShimPath();
char const* cudaShimText();

/// True for the CUDA ordinals (16..24).
bool isCuda(int ordinal);

/// The driver flags of a `LanguageStandard` ordinal; outside 0..24 those of 0 (C90).
std::vector<std::string> languageFlags(int ordinal);

/// `path` made absolute against `workingDir` (empty: the process's current directory;
/// relative: taken against it) and lexically normal, without a trailing slash.
std::string absolutePath(std::string const& path, std::string const& workingDir);

/// The command's working directory, absolute and normal.
std::string workingDirectory(Command const& command);

/// The whole command line handed to the clang driver. `clang` is argv[0].
std::vector<std::string> commandLine(Command const& command, std::string const& clang,
                                     std::string const& resourceDir);

} // namespace tavro::tooling::compiler
