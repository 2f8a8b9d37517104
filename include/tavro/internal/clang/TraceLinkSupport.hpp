#pragma once

// Whether a links analysis includes script trace links.

#include <cstdint>

namespace tavro::internal::clang {

enum class TraceLinkSupport : std::int32_t {
    INCLUDE_TRACE_LINKS = 0, ///< the default
    EXCLUDE_TRACE_LINKS = 1,
};

} // namespace tavro::internal::clang
