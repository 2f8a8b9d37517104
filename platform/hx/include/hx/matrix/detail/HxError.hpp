#pragma once

#include "bedrock/core/except/IException.hpp"
#include "hx/Export.hpp"

namespace matrix::detail {

/// Raises `error` as a host error. This stand-in has no host to raise it in: it
/// records the error (see `hx/matrix/test/HxErrorLog.hpp`) and returns.
HX_API void do_legacy_hx_error(bedrock::core::except::IUserException const& error);

} // namespace matrix::detail
