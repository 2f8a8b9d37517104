#pragma once

// Conversions between the model's elements and values and the tooling service's records.

#include "tavro/internal/clang/CodeLocation.hpp"
#include "tavro/internal/clang/CodeLocationPair.hpp"
#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/Define.hpp"
#include "tavro/internal/clang/Export.hpp"
#include "tavro/internal/clang/LanguageStandard.hpp"
#include "tavro/internal/clang/UnalignedCodeLocation.hpp"

#include <tavro/tooling/Records.hpp>

#include <vector>

namespace tavro::internal::clang {

/// Every value that names no literal, negatives included, gives C90.
TAVRO_CLANG_API tooling::LanguageStandard toClangLanguageStandard(LanguageStandard const& language);

/// An empty handle raises "InvalidValue" here; toClangCompileCommand refuses a destroyed
/// command too.
/// The one-argument form when Value is unset, else Key and Value (also an empty Value).
TAVRO_CLANG_API tooling::Define toClangDefine(Define define);
TAVRO_CLANG_API std::vector<tooling::Define> toClangDefines(std::vector<Define> const& defines);

/// Reads the stored values without a transaction; a proxy command raises
/// "CannotModifyProxy" from its Defines.
TAVRO_CLANG_API tooling::CompileCommand toClangCompileCommand(CompileCommand const& command);
TAVRO_CLANG_API std::vector<tooling::CompileCommand>
toClangCompileCommands(std::vector<CompileCommand> const& commands);

TAVRO_CLANG_API CodeLocation toLattixCodeLocation(tooling::CodeLocation const& location);
TAVRO_CLANG_API UnalignedCodeLocation
toLattixUnalignedCodeLocation(tooling::UnalignedCodeLocation const& location);
TAVRO_CLANG_API CodeLocationPair toLattixCodeLocationPair(
    tooling::UnalignedCodeLocation const& unaligned, tooling::CodeLocation const& aligned);

} // namespace tavro::internal::clang
