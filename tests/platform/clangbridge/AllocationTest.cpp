// Memory running out at each allocation of a call in turn: the call gives its results or
// throws, and leaves no descriptor and no worker behind. Its own program, as it replaces
// the allocation functions.

#include "tavro/tooling/ClangBridgeProvider.hpp"
#include "tavro/tooling/LLVMException.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>

#include <unistd.h>

namespace {

/// The allocation that fails (counted from 0 since arming), or none when negative.
std::atomic<long> g_failAt{-1};
std::atomic<long> g_allocations{0};

} // namespace

void* operator new(std::size_t size) {
    if (g_failAt.load() >= 0 && g_allocations.fetch_add(1) == g_failAt.load())
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

namespace fs = std::filesystem;
using namespace tavro::tooling;

std::size_t openDescriptors() {
    auto const entries = fs::directory_iterator("/proc/self/fd");
    return static_cast<std::size_t>(std::distance(fs::begin(entries), fs::end(entries)));
}

/// The processes whose parent is this process, zombies included.
std::size_t children() {
    std::size_t found = 0;
    std::string const self = std::to_string(::getpid());
    for (auto const& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        std::string state, parent;
        found += rest >> state >> parent && parent == self;
    }
    return found;
}

TEST(AllocationFailure, EachAllocationOfAFormatCallFailingInTurnLeavesNothingBehind) {
    fs::path const dir =
        fs::temp_directory_path() / ("clangbridge-alloc-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "tidy.c") << "int x;\n";
    auto const service = ClangBridgeProvider::getService();
    ASSERT_TRUE(service);
    std::u16string const file = (dir / "tidy.c").u16string();
    std::size_t const descriptors = openDescriptors();
    long failAt = 0;
    for (;; ++failAt) {
        SCOPED_TRACE("allocation " + std::to_string(failAt));
        g_allocations = 0;
        g_failAt = failAt;
        bool failed = false;
        try {
            (*service)->formatFiles({file});
        } catch (LLVMException const&) {
            failed = true;
        } catch (std::bad_alloc const&) {
            failed = true;
        }
        g_failAt = -1;
        EXPECT_EQ(openDescriptors(), descriptors);
        EXPECT_EQ(children(), 0u);
        if (!failed && g_allocations <= failAt)
            break; // no allocation was left to fail
    }
    EXPECT_GT(failAt, 0);
    fs::remove_all(dir);
}

} // namespace
