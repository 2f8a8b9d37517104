#pragma once

// Test hook of libux.

#include "ux/Export.hpp"

#include <cstddef>

namespace ux::test {

/// How many non-null blocks `uxFree` has freed since the library was loaded.
UX_API std::size_t freeCount();

} // namespace ux::test
