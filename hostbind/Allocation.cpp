/*
 * Pairs a zero-filling C allocation with the host's own release call, so memory taken from
 * callocObject must go back through freeObject.
 */
#include "tavro/internal/clang/hostbind/Allocation.hpp"

#include "bedrock/core/except/BadAlloc.hpp"

#include <ux/Memory.hpp>

#include <cstdlib>

namespace tavro::internal::clang::hostif {

void* callocObject(std::size_t size) {
    void* memory = std::calloc(1, size);
    if (memory == nullptr)
        throw bedrock::core::except::bad_alloc();
    return memory;
}

void freeObject(void* memory) noexcept {
    uxFree(memory);
}

} // namespace tavro::internal::clang::hostif
