#pragma once

// Whether a links analysis includes script trace links.

#include <cstdint>

#include "tavro/internal/clang/Export.hpp"

namespace tavro::internal::clang {

/// Visible, so that the library's instantiations on it are exported.
enum class TAVRO_CLANG_API TraceLinkSupport : std::int32_t {
    INCLUDE_TRACE_LINKS = 0, ///< the default
    EXCLUDE_TRACE_LINKS = 1,
};

} // namespace tavro::internal::clang
