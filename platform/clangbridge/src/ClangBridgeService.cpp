#include "tavro/tooling/ClangBridgeService.hpp"

namespace tavro::tooling {

// Out of line, so the vtable and typeinfo live in this library.
ClangBridgeService::~ClangBridgeService() = default;

} // namespace tavro::tooling
