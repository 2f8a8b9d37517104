#pragma once

// Test hooks of the host arrays.

#include "hx/Export.hpp"
#include "hx/HxArray.hpp"

#include <cstddef>
#include <string>

namespace hx::test {

/// Arrays made and not yet destroyed, object arrays included.
HX_API std::size_t liveArrayCount();
/// Arrays made since load.
HX_API std::size_t createdArrayCount();
/// A structure array without fields whose class id reports 18 (bit 16 set).
HX_API hxArray_tag* makeFlaggedStruct(std::size_t rows = 1, std::size_t cols = 1);
/// A 1xN char array of `text`, embedded 0 code units kept.
HX_API hxArray_tag* makeCharArray(std::u16string const& text);

} // namespace hx::test
