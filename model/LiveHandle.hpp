#pragma once

// Member access through an element handle reaches only a live element.

#include "tavro/internal/clang/Export.hpp"

#include <lattix/ModelElement.hpp>

namespace tavro::internal::clang::model {

/// Raises "InvalidHandle" of "lattix:messages"; never returns.
[[noreturn]] TAVRO_CLANG_API void raiseInvalidHandle();

/// Raises "InvalidHandle" for an empty handle or a destroyed element.
inline void requireLive(lattix::ModelElement::Impl const* impl) {
    if (__builtin_expect(impl == nullptr || !impl->isAlive(), 0))
        raiseInvalidHandle();
}

} // namespace tavro::internal::clang::model
