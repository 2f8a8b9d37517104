#pragma once

#include "ux/Export.hpp"

/// Frees memory obtained with `malloc`, `calloc` or `realloc`; null does nothing.
extern "C" UX_API void uxFree(void* memory);
