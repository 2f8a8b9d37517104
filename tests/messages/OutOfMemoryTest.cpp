// Allocation failure while building or raising a message: the standard
// allocation error propagates, never a half-built message or exception.

#include "tavro/internal/clang/messages/Exception.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

/// Allocations left before the next one fails; negative means never fail.
std::atomic<long> allocationsLeft{-1};

struct FailAfter {
    explicit FailAfter(long n) { allocationsLeft = n; }
    ~FailAfter() { allocationsLeft = -1; }
};

} // namespace

void* operator new(std::size_t size) {
    long left = allocationsLeft.load();
    while (left >= 0 && !allocationsLeft.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

// These replace the global pair, so freeing what our operator new took from
// malloc is the matching release; the compiler cannot tell.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using Property = lattix::messages::NoSuchProperty;
using PropertyException = bedrock::core::except::Exception<Property, std::exception, void>;

// Long enough that no string fits the small-string buffer.
std::u16string const longName(40, u'n');
std::u16string const longType(40, u't');

TEST(OutOfMemoryTest, BuildingAMessageFailsWhole) {
    long budget = 0;
    for (;; ++budget) {
        FailAfter guard(budget);
        try {
            Property const msg(longName, longType);
            allocationsLeft = -1;
            ASSERT_EQ(msg.getArguments().size(), 2u);
            EXPECT_EQ(std::get<std::u16string>(msg.getArguments()[1]), longType);
            break;
        } catch (std::bad_alloc const&) {
        }
    }
    EXPECT_GT(budget, 0);
}

TEST(OutOfMemoryTest, RaisingFailsWithTheAllocationErrorUntilMemorySuffices) {
    Property const msg(longName, longType);
    long budget = 0;
    for (;; ++budget) {
        SCOPED_TRACE(budget);
        FailAfter guard(budget);
        try {
            lattix::reportException(msg);
        } catch (PropertyException const& e) {
            allocationsLeft = -1;
            EXPECT_EQ(e.GetID(), "lattix:messages:NoSuchProperty");
            EXPECT_EQ(e.GetBaseMsgIDObj().getArguments(), msg.getArguments());
            break;
        } catch (std::bad_alloc const&) {
        }
    }
    EXPECT_GT(budget, 0);
}

} // namespace
