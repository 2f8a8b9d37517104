#pragma once

#include "bedrock/core/except/Export.hpp"
#include "tavro/internal/clang/messages/ExceptionTypes.hpp"

#include <boost/exception/exception.hpp>

namespace bedrock::core::except {

/// The out-of-memory error for the caller to throw. Building it allocates nothing.
BR_API boost::exception_detail::clone_impl<detail::bad_alloc_impl> bad_alloc();

} // namespace bedrock::core::except
