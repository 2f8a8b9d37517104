#pragma once

// A test host with the three value classes registered. Every test must leave no script
// array and no host object behind, whatever path it took.

#include "tests/hostbind/host/Host.hpp"

#include "tavro/internal/clang/hostbind/ClassRegistrations.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace tavro::hosttest {

inline std::string const CodeLocationClass = "tavro.internal.clang.CodeLocation";
inline std::string const UnalignedClass = "tavro.internal.clang.UnalignedCodeLocation";
inline std::string const PairClass = "tavro.internal.clang.CodeLocationPair";
inline std::uint64_t const Largest = std::numeric_limits<std::uint64_t>::max();

class ValueHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace h = tavro::internal::clang::hostif;
        host.registerClass(&h::registerCodeLocationWrapper);
        host.registerClass(&h::registerCodeLocationPairWrapper);
        host.registerClass(&h::registerUnalignedCodeLocationWrapper);
        startArrays = host.liveArrays();
    }
    void TearDown() override {
        EXPECT_EQ(host.liveArrays(), startArrays) << "script arrays left behind";
        EXPECT_EQ(host.liveObjects(), 0u) << "host objects left behind";
    }

    /// A new object of `cls` with the given uint64 fields set.
    Arr make(std::string const& cls,
             std::vector<std::pair<char const*, std::uint64_t>> fields = {}) {
        Arr object = host.construct(cls, {});
        for (auto const& [name, value] : fields)
            host.set(object, name, value);
        return object;
    }

    Host host;
    std::size_t startArrays = 0;
};

} // namespace tavro::hosttest
