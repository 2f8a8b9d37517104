/*
 * Checks that uxFree takes blocks from calloc and malloc, and that freeing null leaves the free
 * count as it was.
 */
#include "ux/Memory.hpp"
#include "ux/test/Hooks.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(UxTest, FreesCallocMemoryAndCountsOnlyRealBlocks) {
    std::size_t const before = ux::test::freeCount();
    uxFree(nullptr);
    EXPECT_EQ(ux::test::freeCount(), before);
    uxFree(std::calloc(1, 16));
    uxFree(std::malloc(8));
    EXPECT_EQ(ux::test::freeCount(), before + 2);
}

} // namespace
