#pragma once

// Test hook: what `matrix::detail::do_legacy_hx_error` was last given.

#include "hx/Export.hpp"

#include <cstddef>
#include <optional>
#include <string>

namespace matrix::test {

struct HxErrorRecord {
    /// `GetID()` when the error carries a message identity, else empty.
    std::string id;
    /// The error's `what()`.
    std::string text;
};

/// The last error raised since the last reset, if any.
HX_API std::optional<HxErrorRecord> lastHxError();
/// How many errors were raised since the last reset.
HX_API std::size_t hxErrorCount();
HX_API void resetHxErrors();

} // namespace matrix::test
