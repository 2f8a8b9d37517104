#include "ux/Memory.hpp"
#include "ux/test/Hooks.hpp"

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<std::size_t> freed{0};

} // namespace

extern "C" void uxFree(void* memory) {
    if (memory == nullptr) {
        return;
    }
    std::free(memory);
    // Relaxed order is enough because the count guards no other data.
    freed.fetch_add(1, std::memory_order_relaxed);
}

namespace ux::test {

std::size_t freeCount() {
    return freed.load(std::memory_order_relaxed);
}

} // namespace ux::test
