#pragma once

// Memory of the objects handed to the host (package and class descriptions, method
// objects): zero-filled from the C allocator, freed with the host's `uxFree`. Each such
// class routes its own operator new and delete here, so a throwing constructor frees
// with `uxFree` too and the host's delete is the class's deleting destructor.

#include <cstddef>

namespace tavro::internal::clang::hostif {

/// `calloc(1, size)`; throws the base library's out-of-memory error on failure.
void* callocObject(std::size_t size);

/// `uxFree(memory)`; null does nothing.
void freeObject(void* memory) noexcept;

} // namespace tavro::internal::clang::hostif

/// Class-specific operator new and delete through `callocObject` and `freeObject`.
#define TAVRO_HOST_ALLOCATED                                                                       \
    static void* operator new(std::size_t size) {                                                  \
        return ::tavro::internal::clang::hostif::callocObject(size);                               \
    }                                                                                              \
    static void operator delete(void* memory) noexcept {                                           \
        ::tavro::internal::clang::hostif::freeObject(memory);                                      \
    }
