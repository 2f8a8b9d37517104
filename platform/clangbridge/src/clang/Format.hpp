#pragma once

// Formatting of files in place, as the formatter's `-i` mode does it.

#include "Unit.hpp"

#include <string>

namespace tavro::tooling::compiler {

/// Reformats one file (an absolute path): style from the nearest `.clang-format` or
/// `_clang-format` upwards, else LLVM; includes sorted first. The file is rewritten
/// only when its text changes, through a temporary file in its directory. Returns the
/// phase-3 diagnostics; a missing file is the caller's business.
std::vector<Diag> formatFile(std::string const& path);

} // namespace tavro::tooling::compiler
