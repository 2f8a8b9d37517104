#pragma once

// Where callers obtain the clang service.

#include "tavro/tooling/ClangBridgeService.hpp"
#include "tavro/tooling/Export.hpp"

#include <memory>
#include <optional>

namespace tavro::tooling {

class CLANGBRIDGE_API ClangBridgeProvider {
public:
    /// Empty when clang tooling is unavailable; an engaged result is never null.
    static std::optional<std::shared_ptr<ClangBridgeService>> getService();
};

} // namespace tavro::tooling
